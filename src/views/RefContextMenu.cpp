/*
 * Fills the menu of a branch or tag row and turns its entries into model operations, sheets or
 * questions. rebuild() picks the entries from the ref's kind and whether it is current, and runs
 * again when the local branches change. Direct operations go through run(); deletions go through a
 * confirmDelete function, which stores a question whose action calls one of the coroutines at the
 * top. Entries carry their own copies of the model pointer and the row, so they do not read the
 * menu's members when triggered.
 */
#include "views/RefContextMenu.h"

#include "model/ModelTask.h"
#include "model/RepositoryModel.h"

namespace {

const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");
const QString ellipsis = QStringLiteral("\u2026");

QString quoted(const QString& name) {
    return openQuote + name + closeQuote;
}

// A coroutine copies its by-value parameters into its own frame, so the model pointer and the row
// outlive the lambda that started it. A reference parameter could dangle after the first
// suspension.
QCoro::Task<> deleteBranchAction(std::weak_ptr<RepositoryModel> weakModel, SidebarRef item) {
    // The locked pointer stays in scope across the co_await and keeps the model alive until the
    // deletion ends. If the model is already gone, the task finishes without doing anything.
    if (auto model = weakModel.lock())
        co_await model->deleteBranch(item, false);
}

QCoro::Task<> deleteRemoteBranchAction(std::weak_ptr<RepositoryModel> weakModel, SidebarRef item) {
    if (auto model = weakModel.lock())
        co_await model->deleteRemoteBranch(item);
}

QCoro::Task<> deleteTagAction(std::weak_ptr<RepositoryModel> weakModel, QString name) {
    if (auto model = weakModel.lock())
        co_await model->deleteTag(name);
}

} // namespace

RefContextMenu::RefContextMenu(std::shared_ptr<RepositoryModel> model, SidebarRef item, QWidget* parent)
    : QMenu(parent)
    , m_model(std::move(model))
    , m_item(std::move(item)) {
    // The menu is the receiver, so the connection ends when the menu is destroyed.
    connect(m_model.get(), &RepositoryModel::localBranchesChanged, this, &RefContextMenu::rebuild);
    rebuild();
}

// The text is taken by value and changed in place: "a&b" becomes "a&&b", which a menu shows as
// "a&b".
QString RefContextMenu::menuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void RefContextMenu::run(std::shared_ptr<RepositoryModel> model, SidebarRef item, Operation operation) {
    // The operation receives a reference to the row stored in this lambda, so the lambda has to
    // live as long as the returned task uses that row.
    startModelTask(std::move(model), [item = std::move(item), operation = std::move(operation)](
                                         RepositoryModel& model) { return operation(model, item); });
}

void RefContextMenu::confirmDeleteBranch(const std::shared_ptr<RepositoryModel>& model,
                                         const SidebarRef& item) {
    // The model stores the question, and the question stores this action. A shared pointer in the
    // action would make the model own itself and never be freed.
    std::weak_ptr<RepositoryModel> weakModel = model;
    model->setPendingConfirmation(PendingConfirmation(
        tr("Delete branch %1?").arg(quoted(item.ref.name)),
        tr("The local branch will be deleted. Commits on remote branches aren\u2019t affected."),
        tr("Delete Branch"), true, [weakModel, item] { return deleteBranchAction(weakModel, item); }));
}

void RefContextMenu::confirmDeleteRemoteBranch(const std::shared_ptr<RepositoryModel>& model,
                                               const SidebarRef& item) {
    std::weak_ptr<RepositoryModel> weakModel = model;
    model->setPendingConfirmation(PendingConfirmation(
        tr("Delete %1 from the remote?").arg(quoted(item.ref.name)),
        tr("The branch will be deleted on the server for everyone."), tr("Delete Remote Branch"), true,
        [weakModel, item] { return deleteRemoteBranchAction(weakModel, item); }));
}

void RefContextMenu::confirmDeleteTag(const std::shared_ptr<RepositoryModel>& model, const SidebarRef& item) {
    std::weak_ptr<RepositoryModel> weakModel = model;
    const QString name = item.ref.name;
    model->setPendingConfirmation(PendingConfirmation(
        tr("Delete tag %1?").arg(quoted(name)),
        tr("The local tag will be deleted. Tags already pushed to a remote aren\u2019t affected."),
        tr("Delete Tag"), true, [weakModel, name] { return deleteTagAction(weakModel, name); }));
}

QAction* RefContextMenu::addEntry(const QString& title, std::function<void()> action, bool destructive) {
    QAction* entry = addAction(menuText(title));
    entry->setProperty("destructive", destructive);
    // The title is escaped in here, so callers pass plain names; escaping them beforehand would
    // show doubled ampersands.
    connect(entry, &QAction::triggered, this, std::move(action));
    return entry;
}

// Matching uses the full name because a branch and a tag can share a short one: refs/heads/v1 and
// refs/tags/v1 are both "v1".
void RefContextMenu::rebuild() {
    // The row's ref as last loaded (its current mark may have moved); the row's copy when it is gone.
    for (const QList<SidebarRef>* list :
         {&m_model->localBranches(), &m_model->remoteBranches(), &m_model->tags()})
        for (const SidebarRef& ref : *list)
            if (ref.ref.fullName == m_item.ref.fullName)
                m_item = ref;
    // The old entries must go first, or a second run would add the whole set again below them.
    clear();

    const std::shared_ptr<RepositoryModel> model = m_model;
    const SidebarRef item = m_item;
    const QString x = item.ref.name;
    const RefKind kind = item.ref.kind;
    const std::optional<SidebarRef> current = model->currentBranch();

    if (!item.isCurrent)
        addEntry(tr("Check Out %1").arg(quoted(x)), [model, item] {
            run(model, item, [](RepositoryModel& m, const SidebarRef& r) { return m.checkout(r); });
        });
    // With "main" current and the menu on "feature", this offers to merge “feature” into “main”
    // and to rebase “main” onto “feature”. Without a current branch there is no target, so both
    // are left out.
    if (current && !item.isCurrent) {
        const QString cur = current->ref.name;
        // Both names go into one arg() call, which fills the places in a single pass. Chained
        // calls would also replace a "%2" that is part of a branch name.
        addEntry(tr("Merge %1 into %2").arg(quoted(x), quoted(cur)), [model, item] {
            run(model, item, [](RepositoryModel& m, const SidebarRef& r) { return m.merge(r.ref); });
        });
        if (kind != RefKind::Tag)
            addEntry(tr("Rebase %1 onto %2").arg(quoted(cur), quoted(x)), [model, item] {
                run(model, item, [](RepositoryModel& m, const SidebarRef& r) { return m.rebase(r.ref); });
            });
    }
    // For the current branch nothing comes before this separator; QMenu hides a leading one by
    // default.
    addSeparator();
    // The start point goes to git in full; the sheet shows the short name.
    addEntry(tr("New Branch from %1").arg(quoted(x)) + ellipsis, [model, fullName = item.ref.fullName] {
        model->setActiveSheet(RepositorySheet::newBranch(fullName));
    });

    switch (kind) {
    case RefKind::LocalBranch:
        // Git refuses to delete the branch that is checked out, so the current one gets push and
        // pull request entries and the others get deletion.
        if (item.isCurrent) {
            addEntry(tr("Push"), [model, item] {
                run(model, item, [](RepositoryModel& m, const SidebarRef&) { return m.push(false); });
            });
            addEntry(tr("Create Pull Request") + ellipsis,
                     [model] { model->setActiveSheet(RepositorySheet::createPullRequest()); });
        } else {
            addSeparator();
            addEntry(
                tr("Delete %1").arg(quoted(x)) + ellipsis,
                [model, item] { confirmDeleteBranch(model, item); }, true);
        }
        break;
    case RefKind::Tag:
        addEntry(tr("Push Tag"), [model, item] {
            run(model, item, [](RepositoryModel& m, const SidebarRef& r) { return m.pushTag(r.ref.name); });
        });
        addSeparator();
        addEntry(
            tr("Delete Tag %1").arg(quoted(x)) + ellipsis, [model, item] { confirmDeleteTag(model, item); },
            true);
        break;
    case RefKind::RemoteBranch:
        addSeparator();
        addEntry(
            tr("Delete %1 from Remote").arg(quoted(x)) + ellipsis,
            [model, item] { confirmDeleteRemoteBranch(model, item); }, true);
        break;
    // These kinds have no entries of their own; their menu ends with the new branch entry.
    case RefKind::Head:
    case RefKind::Other:
        break;
    }
}
