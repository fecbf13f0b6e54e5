#pragma once

#include "git/GitTypes.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class EmptyStateView;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class RepositoryModel;
class StashActions;
class StashRowDelegate;

// The stashes as rows: message and date on the first line, the selector below.
class StashListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HashRole = Qt::UserRole + 1, NameRole, DateTextRole };

    explicit StashListModel(QObject* parent = nullptr);

    void setStashes(const QList<Stash>& stashes);
    const QList<Stash>& stashes() const { return m_stashes; }
    int rowOfHash(const QString& hash) const;

    // The locale's numeric date with its short time.
    static QString dateText(const QDateTime& date);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Stash> m_stashes;
};

// The middle column for Stashes: the list with its context menu of stash actions, or the empty
// state that leads to the stash sheet.
class StashListView : public QWidget {
    Q_OBJECT
public:
    StashListView(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

    // The menu for a set of stash hashes: the actions of the first listed stash among them, or
    // null when none of them is listed.
    QMenu* contextMenu(const QSet<QString>& hashes, QWidget* parent = nullptr);
    // The hashes a context menu at that row applies to: the row, or the selection it is part of.
    QSet<QString> hashesForRow(int row) const;

    // The stash whose context menu is open, outlined in the list; none while no menu is.
    const std::optional<QString>& menuTargetHash() const;

    QListView* listView() const { return m_list; }
    StashListModel* listModel() const { return m_listModel; }
    EmptyStateView* emptyState() const { return m_empty; }
    QPushButton* stashChangesButton() const { return m_stashChanges; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateStashes();
    void setMenuTarget(const std::optional<QString>& hash);
    void showModelSelection();
    void showContextMenu(const QPoint& position);

    std::shared_ptr<RepositoryModel> m_model;
    QStackedWidget* m_stack;
    EmptyStateView* m_empty;
    QPushButton* m_stashChanges;
    QListView* m_list;
    StashListModel* m_listModel;
    StashRowDelegate* m_delegate;
    QPointer<StashActions> m_menuActions; // those of the last context menu
    bool m_isShowingModelSelection = false;
};
