#pragma once

#include "git/GitTypes.h"

#include <QMenu>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class RepositoryModel;

// The context menu of one branch or tag row of the sidebar. Its entries check out, merge,
// rebase, branch from, push and delete the ref; none is ever disabled, also not while an
// operation runs. Deleting only stores a question in the model, which the window asks.
class RefContextMenu : public QMenu {
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<>(RepositoryModel& model, const SidebarRef& item)>;

    RefContextMenu(std::shared_ptr<RepositoryModel> model, SidebarRef item, QWidget* parent = nullptr);

    const SidebarRef& item() const { return m_item; }

    // Starts the operation in a main-thread task that holds the model and a copy of the row,
    // and returns at once. Nobody awaits or cancels the task.
    static void run(std::shared_ptr<RepositoryModel> model, SidebarRef item, Operation operation);

    // Store the destructive questions; their actions hold the model weakly.
    static void confirmDeleteBranch(const std::shared_ptr<RepositoryModel>& model, const SidebarRef& item);
    static void confirmDeleteRemoteBranch(const std::shared_ptr<RepositoryModel>& model,
                                          const SidebarRef& item);
    static void confirmDeleteTag(const std::shared_ptr<RepositoryModel>& model, const SidebarRef& item);

    // The name a menu shows for a text; "&" would otherwise mark a keyboard mnemonic.
    static QString menuText(QString text);

private:
    void rebuild();
    QAction* addEntry(const QString& title, std::function<void()> action, bool destructive = false);

    std::shared_ptr<RepositoryModel> m_model;
    SidebarRef m_item;
};
