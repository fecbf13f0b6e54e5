#pragma once

#include "git/GitTypes.h"

#include <QWidget>
#include <memory>
#include <optional>

class DiffView;
class QLabel;
class QStackedLayout;
class RepositoryModel;
class StatusBadge;

// The diff of the selected working-copy file. It stays in place while the selection moves: a new
// file clears the content at once, while a reload of the same file keeps the old diff on screen
// until the new one arrives.
class WorkingCopyDiffView : public QWidget {
    Q_OBJECT
public:
    WorkingCopyDiffView(std::shared_ptr<RepositoryModel> model, WorkingCopyItem item,
                        QWidget* parent = nullptr);
    ~WorkingCopyDiffView() override;

    // What a load is for: the file and the working-copy revision it was asked at.
    struct DiffRequest {
        WorkingCopyItem item;
        qint64 revision = 0;
        bool operator==(const DiffRequest&) const = default;
    };

    const WorkingCopyItem& item() const { return m_item; }
    // The pane stays in place when another item is selected.
    void setItem(const WorkingCopyItem& item);

    // "Staged", "Unstaged" or "Untracked".
    static QString areaWord(WorkingCopyItem::Area area);

    const std::optional<QList<DiffLine>>& lines() const { return m_lines; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<WorkingCopyItem>& loadedItem() const { return m_loadedItem; }
    bool isLoading() const { return m_isLoading; }

    QLabel* pathLabel() const { return m_path; }
    QLabel* areaLabel() const { return m_area; }
    DiffView* diffView() const { return m_diff; }
    QLabel* errorLabel() const { return m_error; }
    // Which of the three contents is showing: the diff, the error or the progress indicator.
    QWidget* content() const;

signals:
    // A load ended and wrote its result (tests wait for it).
    void loadFinished();

private:
    void updateHeader();
    void showContent();
    void loadDiff();

    std::shared_ptr<RepositoryModel> m_model;
    WorkingCopyItem m_item;
    std::optional<QList<DiffLine>> m_lines;
    std::optional<QString> m_errorMessage;
    std::optional<WorkingCopyItem> m_loadedItem;
    std::optional<DiffRequest> m_request; // the newest load's key
    bool m_isLoading = false;

    StatusBadge* m_badge;
    QLabel* m_path;
    QLabel* m_area;
    QStackedLayout* m_stack;
    DiffView* m_diff;
    QLabel* m_error;
    QWidget* m_progress;
};
