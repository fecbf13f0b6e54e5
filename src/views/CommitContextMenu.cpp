/*
 * Builds the actions for one commit, each holding its own copies of the data it needs. Plain
 * operations start at once through startModelTask, while a hard reset and a checkout first store a
 * question in the model. Once confirmed, the question's closure runs a coroutine that reloads the
 * refs and compares the current branch with the one the question was asked about. A mismatch ends
 * in an operation error and leaves the repository's branch and files alone.
 */
#include "views/CommitContextMenu.h"

#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/gui/Clipboard.h"
#include "views/RefContextMenu.h"

#include <QCoreApplication>

namespace {
QString translate(const char* text) {
    // Free functions have no tr(), so the context is spelled out. It equals the class name, which
    // keeps these texts in one translation context with the menu's own.
    return QCoreApplication::translate("CommitContextMenu", text);
}

QString shortHash(const Commit& commit) {
    return commit.hash.left(8);
}

// The current branch's name as the refs say now; they are reloaded first, since the branch may
// have been switched outside the program since the question was asked.
QCoro::Task<std::optional<QString>> currentBranchNow(std::shared_ptr<RepositoryModel> model) {
    co_await model->loadRefs();
    const auto branch = model->currentBranch();
    co_return branch ? std::optional<QString>(branch->ref.name) : std::nullopt;
}

// The parameters are taken by value because they must live in the coroutine's own frame: the
// closure that started it may be gone when it resumes.
QCoro::Task<> resetHardIfStillCurrent(std::weak_ptr<RepositoryModel> weak, QString hash, QString branchName) {
    // The strong reference lasts until the coroutine ends, so the model stays alive across both
    // awaits.
    auto model = weak.lock();
    if (!model)
        co_return;
    const std::optional<QString> current = co_await currentBranchNow(model);
    // An empty optional differs from every name, so a HEAD detached in the meantime also stops the
    // reset.
    if (current != branchName) {
        model->setOperationError(
            translate("Nothing was reset: the current branch is no longer “%1”.").arg(branchName));
        co_return;
    }
    co_await model->reset(hash, ResetMode::Hard);
}

QCoro::Task<> checkoutIfStillCurrent(std::weak_ptr<RepositoryModel> weak, QString hash,
                                     std::optional<QString> branchName) {
    auto model = weak.lock();
    if (!model)
        co_return;
    const std::optional<QString> current = co_await currentBranchNow(model);
    // Two empty optionals are equal, so a checkout asked for on a detached HEAD goes ahead while
    // HEAD stays detached, even at another commit. Asked on “main” and now on “dev”, it stops with
    // the first message; asked detached and now on “main”, with the second.
    if (current != branchName) {
        model->setOperationError(
            branchName
                ? translate("Nothing was checked out: the current branch is no longer “%1”.").arg(*branchName)
                : translate("Nothing was checked out: HEAD is no longer detached."));
        co_return;
    }
    co_await model->checkoutCommit(hash);
}
} // namespace

CommitContextMenu::CommitContextMenu(std::shared_ptr<RepositoryModel> model, Commit commit, QWidget* parent)
    : QMenu(parent)
    , m_model(std::move(model))
    , m_commit(std::move(commit)) {
    if (const auto branch = m_model->currentBranch())
        m_branchName = branch->ref.name;
    const auto model_ = m_model;
    // The constructor's parameters are already moved from, so the commit is read from the member.
    // Lambdas that capture c by value copy the whole commit, although c is a reference.
    const Commit& c = m_commit;

    connect(addAction(tr("New Branch Here…")), &QAction::triggered, this,
            [model_, hash = c.hash] { model_->setActiveSheet(RepositorySheet::newBranch(hash)); });
    connect(addAction(tr("New Tag Here…")), &QAction::triggered, this,
            [model_, hash = c.hash] { model_->setActiveSheet(RepositorySheet::newTag(hash)); });
    addSeparator();
    connect(addAction(tr("Cherry-Pick Commit")), &QAction::triggered, this, [model_, c] {
        startModelTask(model_, [c](RepositoryModel& model) { return model.cherryPick(c); });
    });
    connect(addAction(tr("Revert Commit")), &QAction::triggered, this,
            [model_, c] { startModelTask(model_, [c](RepositoryModel& model) { return model.revert(c); }); });
    // Without a current branch there is nothing to name or move, so the submenu is left out. The
    // checkout below is still offered and hands the empty optional on to its question.
    if (m_branchName) {
        QMenu* reset = addMenu(RefContextMenu::menuText(tr("Reset “%1” to Here").arg(*m_branchName)));
        auto resetTo = [model_, hash = c.hash](ResetMode mode) {
            return [model_, hash, mode] {
                startModelTask(model_,
                               [hash, mode](RepositoryModel& model) { return model.reset(hash, mode); });
            };
        };
        connect(reset->addAction(tr("Soft – Keep Changes Staged")), &QAction::triggered, this,
                resetTo(ResetMode::Soft));
        connect(reset->addAction(tr("Mixed – Keep Changes Unstaged")), &QAction::triggered, this,
                resetTo(ResetMode::Mixed));
        QAction* hard = reset->addAction(tr("Hard – Discard All Changes…"));
        hard->setProperty("destructive", true);
        connect(hard, &QAction::triggered, this,
                [model_, c, branch = *m_branchName] { confirmHardReset(model_, c, branch); });
    }
    connect(addAction(tr("Check Out Commit…")), &QAction::triggered, this,
            [model_, c, branch = m_branchName] { confirmCheckout(model_, c, branch); });
    addSeparator();
    connect(addAction(tr("Copy Commit Hash")), &QAction::triggered, this,
            [hash = c.hash] { Clipboard::copyText(hash); });
    connect(addAction(tr("Copy Commit Message")), &QAction::triggered, this,
            [subject = c.subject] { Clipboard::copyText(subject); });
}

void CommitContextMenu::confirmHardReset(const std::shared_ptr<RepositoryModel>& model, const Commit& commit,
                                         const QString& branchName) {
    // The model stores the closure, so a shared_ptr inside it would make the model keep itself
    // alive for as long as the question stands.
    std::weak_ptr<RepositoryModel> weak = model;
    // Both values go into one arg() call, so a branch name that itself contains “%2” is not filled
    // in again.
    model->setPendingConfirmation(PendingConfirmation(
        tr("Hard reset “%1” to %2?").arg(branchName, shortHash(commit)),
        tr("All uncommitted changes and any commits after this one on the branch will be discarded."),
        tr("Reset"), true,
        [weak, hash = commit.hash, branchName] { return resetHardIfStillCurrent(weak, hash, branchName); }));
}

void CommitContextMenu::confirmCheckout(const std::shared_ptr<RepositoryModel>& model, const Commit& commit,
                                        const std::optional<QString>& branchName) {
    std::weak_ptr<RepositoryModel> weak = model;
    model->setPendingConfirmation(PendingConfirmation(
        tr("Check out %1?").arg(shortHash(commit)),
        tr("You’ll be in “detached HEAD” state. Create a branch if you want to keep any commits you make."),
        tr("Check Out"), false,
        [weak, hash = commit.hash, branchName] { return checkoutIfStillCurrent(weak, hash, branchName); }));
}
