#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EmptyStateView;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTreeView;
class RepositoryModel;
class TreeNodeModel;

// The Tree tab of a commit: an outline of every file in the commit's tree and, beside it, the
// contents of the selected file as it was in that commit. Made anew each time the tab is shown.
class TreeBrowserView : public QWidget {
    Q_OBJECT
public:
    TreeBrowserView(std::shared_ptr<RepositoryModel> model, QString hash, QWidget* parent = nullptr);

    const QString& hash() const { return m_hash; }
    const std::optional<QString>& selection() const { return m_selection; }
    void setSelection(const std::optional<QString>& path);
    const std::optional<QString>& contents() const { return m_contents; }
    bool isTreeLoaded() const { return m_treeLoaded; }

    // The parts, for tests.
    TreeNodeModel* treeModel() const { return m_nodes; }
    QTreeView* outline() const { return m_outline; }
    QWidget* currentPane() const;
    EmptyStateView* placeholder() const { return m_placeholder; }
    QWidget* progressView() const { return m_progress; }
    QPlainTextEdit* contentsView() const { return m_text; }

signals:
    // The listing arrived (or failed) and the pane shows what it will show until the next
    // selection; for tests.
    void treeLoaded();
    void contentsLoaded();

private:
    QCoro::Task<> loadTree();
    QCoro::Task<> loadContents();
    void updatePane();

    std::shared_ptr<RepositoryModel> m_model;
    QString m_hash;
    std::optional<QString> m_selection;
    std::optional<QString> m_contents;
    QHash<QString, QString> m_blobs;      // each file's object id, from the listing
    QHash<QString, QString> m_submodules; // each submodule's recorded commit, from the listing
    bool m_treeLoaded = false;
    // Bumped by every new selection; a read that finds it moved on stores nothing.
    quint64 m_contentsGeneration = 0;

    QSplitter* m_splitter;
    TreeNodeModel* m_nodes;
    QTreeView* m_outline;
    QStackedWidget* m_pane;
    EmptyStateView* m_placeholder;
    QWidget* m_progress;
    QPlainTextEdit* m_text;
};
