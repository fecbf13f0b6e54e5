/*
 * Checks RepositoryView, the view of one open repository, against real git repositories: toolbar,
 * tooltips, subtitle, columns, dialogs and sheets. A test prepares a TempRepo, loads it into a
 * model and then hands the model to ViewFixture, which shows the view; git changes made after that
 * reach the view only through a reload of the model. From there a test either changes the model
 * and reads the view, or uses a control and reads the model, the AppState or the bare remote. The
 * view answers plain setters at once, so those are checked without waiting, whereas git and gh
 * work is awaited or polled.
 */
#include "app/RepositoryView.h"

#include "AppTestSupport.h"
#include "github/GitHubAccountModel.h"
#include "model/AppState.h"
#include "support/FakeGh.h"
#include "views/CommitDetailView.h"
#include "views/CommitMetadataView.h"
#include "views/HistoryListView.h"
#include "views/StashActions.h"
#include "views/StashDetailView.h"
#include "views/StashListView.h"
#include "views/WorkingCopyDiffView.h"
#include "views/WorkingCopyListView.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <array>

using namespace apptest;

namespace {

// Wants the whole text of a label, not a part of it. findChildren goes through all descendants and
// does not look at visibility, so a hidden label counts as well. A null widget gives false, which
// makes a missing column a failed expectation and not a crash.
bool showsText(QWidget* widget, const QString& text) {
    if (!widget)
        return false;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

// Members are destroyed in reverse order, so the view goes first, while the AppState and the model
// it was given still exist. The view therefore has to stay the last member.
struct ViewFixture {
    AppState appState;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<RepositoryView> view;

    // The account's gh: none unless given.
    explicit ViewFixture(std::shared_ptr<RepositoryModel> m,
                         std::optional<GitHubCLI> accountCLI = std::nullopt)
        : appState(std::move(accountCLI))
        , model(std::move(m)) {
        // Shown at a fixed size because tests read isVisible(), which is false for the children of
        // a hidden window, and because the column widths need a known total.
        view = std::make_unique<RepositoryView>(&appState, model);
        view->resize(1200, 700);
        view->show();
    }
};

// Makes a current local branch without any repository. An empty upstream means none. For example,
// branch("main", "origin/main", 0, 3) is refs/heads/main, three commits behind origin/main.
SidebarRef branch(const QString& name, const QString& upstream, qint64 ahead, qint64 behind) {
    SidebarRef ref;
    ref.ref = GitRef{QStringLiteral("refs/heads/") + name, name, RefKind::LocalBranch};
    ref.isCurrent = true;
    ref.upstream = upstream;
    ref.ahead = ahead;
    ref.behind = behind;
    return ref;
}

// The tooltip the widget shows when the pointer rests on it, as the user reads it.
QString shownToolTip(QWidget* widget) {
    // The event is sent straight to the widget, so there is no pointer to move and no delay to
    // wait for. The text is then taken from QToolTip, which has what was really put on screen and
    // not what the widget had stored.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    // Qt shows a tooltip as rich text when this function says so, and then "&lt;i&gt;topic" reads
    // "<i>topic". Rendering it the same way gives the visible text; a name that had not been
    // escaped would lose its "<i>" here. Plain text is returned as it is, since parsing it as HTML
    // could alter it.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace

// Both texts depend on the branch alone, so no view is needed. The pull text counts the commits
// behind, the push text those ahead. At 0 the number is dropped, and the push text then names the
// branch in place of the upstream: "Push main", not "Push 0 commit(s)".
TEST(RepositoryToolbar, PullAndPushHelpTexts) {
    struct Case {
        SidebarRef branch;
        QString pull;
        QString push;
    } cases[] = {
        {branch("main", "origin/main", 0, 3), "Pull 3 commit(s) from origin/main", "Push main"},
        {branch("main", "origin/main", 2, 0), "Pull from origin/main", "Push 2 commit(s) to origin/main"},
        {branch("main", "origin/main", 1, 1), "Pull 1 commit(s) from origin/main",
         "Push 1 commit(s) to origin/main"},
        {branch("topic", "", 0, 0), "Pull from upstream", "Push topic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepositoryView::pullHelp(c.branch), c.pull);
        EXPECT_EQ(RepositoryView::pushHelp(c.branch), c.push);
    }
}

TEST(RepositoryToolbar, HelpTextsShowNamesVerbatim) {
    // Branch names and folders may hold angle brackets; a tooltip must not read them as markup.
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo);
    // Git accepts this as a branch name. Pushing it with -u gives the upstream the same brackets,
    // so the pull tooltip is put to the test too.
    repo.git({"switch", "-q", "-c", "<i>topic"});
    repo.git({"remote", "add", "origin", remote.path()});
    repo.git({"push", "-q", "-u", "origin", "<i>topic"});
    ViewFixture f(loadedModel(repo));
    const auto& t = f.view->toolbarControls();
    EXPECT_EQ(shownToolTip(t.push), "Push <i>topic");
    EXPECT_EQ(shownToolTip(t.pull), "Pull from origin/<i>topic");
    // The path is the tooltip of the widget around the title, not of the title label itself.
    EXPECT_EQ(shownToolTip(t.title->parentWidget()), repo.path());
}

// Each row states six controls in the order given at the enabled field, and the checks below read
// them by index. gh is a fake one or none at all, so the pull request column does not depend on
// the machine.
TEST(RepositoryToolbar, EnablingFollowsRemotesBranchWorkingCopyAndGitHubCLI) {
    FakeGh gh;
    struct Case {
        const char* name;
        std::function<void(TempRepo& repo, TempRepo& remote)> setUp;
        bool withGh;
        bool busy;
        // fetch, pull, push, stash, new branch, create pull request
        std::array<bool, 6> enabled;
    } cases[] = {
        {"no remote, no upstream",
         [](TempRepo&, TempRepo&) {},
         true,
         false,
         {false, false, false, false, true, true}},
        {"published",
         [](TempRepo& r, TempRepo& o) { publish(r, o); },
         true,
         false,
         {true, true, true, false, true, true}},
        {"published, detached",
         [](TempRepo& r, TempRepo& o) {
             // Fetch needs a remote but no branch and stays on. Pull, Push and Create Pull Request
             // need a current branch and go off.
             publish(r, o);
             r.git({"checkout", "-q", "--detach"});
         },
         true,
         false,
         {true, false, false, false, true, false}},
        {"untracked file only",
         [](TempRepo& r, TempRepo&) { r.write("new.txt", "x\n"); },
         true,
         false,
         {false, false, false, true, true, true}},
        {"without gh",
         [](TempRepo& r, TempRepo& o) { publish(r, o); },
         false,
         false,
         {true, true, true, false, true, false}},
        {"while an operation runs",
         [](TempRepo& r, TempRepo& o) {
             // Remote, upstream, changed file and gh are all there, so without the activity all
             // six controls would be on.
             publish(r, o);
             r.write("new.txt", "x\n");
         },
         true,
         true,
         {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo remote(TempRepo::Kind::Bare);
        TempRepo repo;
        commitOnce(repo);
        c.setUp(repo, remote);
        // The only difference between the rows "published" and "without gh" is this argument, and
        // the only control that changes is Create Pull Request.
        ViewFixture f(loadedModel(repo, c.withGh ? std::optional(gh.executable()) : std::nullopt));
        if (c.busy)
            f.model->setActivity(QStringLiteral("Fetching…"));
        const auto& t = f.view->toolbarControls();
        EXPECT_EQ(t.fetch->isEnabled(), c.enabled[0]);
        EXPECT_EQ(t.pull->isEnabled(), c.enabled[1]);
        EXPECT_EQ(t.push->isEnabled(), c.enabled[2]);
        EXPECT_EQ(t.stash->isEnabled(), c.enabled[3]);
        EXPECT_EQ(t.newBranch->isEnabled(), c.enabled[4]);
        EXPECT_EQ(t.createPullRequest->isEnabled(), c.enabled[5]);
        EXPECT_TRUE(t.openRepository->isEnabled());
        EXPECT_EQ(t.refresh->isVisible(), !c.busy);
        EXPECT_EQ(t.progress->isVisible(), c.busy);
        // Holds for the detached row. With no branch to name, the tooltips fall back to the bare
        // verb.
        if (!f.model->currentBranch()) {
            EXPECT_EQ(t.pull->toolTip(), "Pull");
            EXPECT_EQ(t.push->toolTip(), "Push");
        }
        if (c.busy) {
            // When the operation ends the controls come back as the values give them.
            f.model->setActivity(std::nullopt);
            // This repository has a remote and an untracked file, so Fetch and Stash have to be on
            // again. Had the view kept the disabled state of the busy time, this would show it.
            EXPECT_TRUE(t.fetch->isEnabled());
            EXPECT_TRUE(t.stash->isEnabled());
            EXPECT_TRUE(t.refresh->isVisible());
        }
    }
}

TEST(RepositoryToolbar, TheBusyIndicatorTakesRefreshsPlaceWithoutMovingTheControls) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo);
    publish(repo, remote);
    ViewFixture f(loadedModel(repo));
    const auto& t = f.view->toolbarControls();
    // Layout changes are carried out by posted events. Without processing them first, the old
    // positions would be read and the comparison would pass whatever the toolbar did. The x values
    // are mapped to the view, so a shift of any widget in between counts as well.
    auto positions = [&] {
        QApplication::processEvents();
        return std::array<int, 2>{t.pull->mapTo(f.view.get(), QPoint()).x(),
                                  t.push->mapTo(f.view.get(), QPoint()).x()};
    };
    const auto idle = positions();
    f.model->setActivity(QStringLiteral("Fetching…"));
    EXPECT_EQ(positions(), idle);
    f.model->setActivity(std::nullopt);
    EXPECT_EQ(positions(), idle);
}

TEST(RepositoryWindow, SubtitleNamesTheSectionAndTheTrackingOfTheCurrentBranch) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo, "one");
    publish(repo, remote);
    // Someone else pushes one commit; we make two of our own.
    TempRepo other;
    other.git({"remote", "add", "origin", remote.path()});
    other.git({"pull", "-q", "origin", "main"});
    other.commitFile("theirs.txt", "t\n", "theirs");
    other.git({"push", "-q", "origin", "main"});
    repo.commitFile("a.txt", "a\n", "two");
    repo.commitFile("b.txt", "b\n", "three");
    // Fetched but not merged: main has "two" and "three", which origin/main lacks, and origin/main
    // has "theirs", hence ↑2 ↓1. The history also counts the commit that only the remote-tracking
    // branch has, so "one", "two", "three" and "theirs" make 4.
    repo.git({"fetch", "-q"});

    ViewFixture f(loadedModel(repo));
    EXPECT_EQ(f.view->subtitle(), "History (4 Commits) · main ↑2 ↓1");

    // The activity text takes the place of the whole subtitle, section and tracking alike, until
    // the activity is cleared.
    f.model->setActivity(QStringLiteral("Pushing…"));
    EXPECT_EQ(f.view->subtitle(), "Pushing…");
    EXPECT_EQ(f.view->toolbarControls().subtitle->text(), "Pushing…");
    f.model->setActivity(std::nullopt);

    // A file with staged and unstaged changes counts twice.
    repo.write("a.txt", "a2\n");
    repo.git({"add", "a.txt"});
    repo.write("a.txt", "a3\n");
    f.model->setSidebarSelection(SidebarSelection::workingCopy());
    // Selecting the section sets off the load of the working copy, so the two entries appear some
    // time later.
    ASSERT_TRUE(waitUntil([&] { return f.model->workingCopy().size() == 2; }));
    EXPECT_EQ(f.view->sectionSummary(), "Working Copy (2 Changes)");

    f.model->setSidebarSelection(SidebarSelection::stashes());
    EXPECT_EQ(f.view->sectionSummary(), "Stashes (0)");
    f.model->setSidebarSelection(SidebarSelection::pullRequests());
    EXPECT_EQ(f.view->sectionSummary(), "Pull Requests (0)");

    // An upstream that no longer exists reads "gone"; without upstream nothing is added.
    repo.git({"config", "branch.main.merge", "refs/heads/vanished"});
    // The upstream was changed with git behind the model, which learns of it only by reading the
    // refs again. The branch still has an upstream configured, but nothing exists under that name.
    await(f.model->loadRefs());
    f.model->setSidebarSelection(SidebarSelection::stashes());
    EXPECT_EQ(f.view->subtitle(), "Stashes (0) · main gone");
    repo.git({"branch", "--unset-upstream"});
    await(f.model->loadRefs());
    EXPECT_EQ(f.view->subtitle(), "Stashes (0)");
}

TEST(RepositoryWindow, HistoryCountIsGroupedAndMarkedWhenTruncated) {
    TempRepo repo;
    // One fast-import stream makes all the commits in a single git process; running git commit
    // 5001 times would take far longer.
    QByteArray stream;
    for (int i = 1; i <= 5001; ++i) {
        // "data 2" announces the length of the message in bytes, "c" and a newline, and has to
        // match it. Without a "from" line, each commit takes the previous one on the branch as its
        // parent. The times rise by one second per commit, which keeps the order definite.
        stream += "commit refs/heads/main\ncommitter A <a@example.com> " +
                  QByteArray::number(1700000000 + i) + " +0000\ndata 2\nc\n";
        // The first commit starts from an empty tree. No commit adds a file, so all of them are
        // empty.
        if (i == 1)
            stream += "deleteall\n";
        stream += "\n";
    }
    repo.git({"fast-import", "--quiet"}, stream);
    ViewFixture f(loadedModel(repo));
    // One commit beyond the 5,000 shown is enough to cut the history off, and the "+" stands for
    // the rest.
    ASSERT_TRUE(f.model->isHistoryTruncated());
    EXPECT_EQ(f.view->subtitle(), "History (5,000+ Commits)");
}

// However far the list is widened, the detail column keeps a commit's hashes whole, and the
// window can still be as narrow as it was.
TEST(RepositoryWindow, TheNarrowestDetailColumnShowsWholeHashes) {
    TempRepo repo;
    commitOnce(repo);
    repo.commitFile("second.txt", "2\n", "Second");
    ViewFixture f(loadedModel(repo));
    f.view->resize(1000, 700);
    // Asks for far more list than there is room for and for no detail at all, so the detail is
    // left with the least width the splitter grants it.
    f.view->splitter()->setSizes({180, 5000, 0});
    auto* detail = qobject_cast<CommitDetailView*>(f.view->detail());
    ASSERT_NE(detail, nullptr);
    // The metadata comes with the commit, which is loaded asynchronously. The events processed
    // afterwards let the layout settle before widths are read.
    ASSERT_TRUE(waitUntil([&] { return detail->metadataView() != nullptr; }));
    QCoreApplication::processEvents();
    CommitMetadataView* metadata = detail->metadataView();
    const Commit commit = *detail->commit();
    QStringList shownHashes;
    for (ElidedLabel* label : metadata->findChildren<ElidedLabel*>())
        if (label->fullText() == commit.hash || label->fullText() == commit.treeHash)
            shownHashes << label->text();
    // fullText() finds the two labels whatever they display, while text() is what they display.
    // The count has to be checked, because the loop below would pass on an empty list.
    EXPECT_EQ(shownHashes.size(), 2);
    for (const QString& shown : shownHashes)
        EXPECT_FALSE(shown.endsWith(u'…')) << shown.toStdString();
    ASSERT_EQ(metadata->parentButtons().size(), 1);
    LinkButton* parent = metadata->parentButtons().first();
    // The parent link is judged by its width: anything below its size hint would cut the hash.
    EXPECT_GE(parent->width(), parent->sizeHint().width());
    // The other side of the bargain: room for the hashes must not come from a wider window.
    // MenuTest expects the main window to have a minimum width of 1000.
    EXPECT_LE(f.view->minimumSizeHint().width(), 1000);
}

TEST(RepositoryWindow, ColumnsFollowTheSelection) {
    TempRepo repo;
    commitOnce(repo);
    ViewFixture f(loadedModel(repo));
    // Sidebar 180 to 320 wide, list at least 360; the detail takes what the two leave.
    QSplitter* columns = f.view->splitter();
    // The third size is left out, because it is whatever the view's width and the splitter handles
    // leave over.
    EXPECT_EQ(columns->sizes().mid(0, 2), QList<int>({220, 520}));
    EXPECT_EQ(columns->widget(0)->minimumWidth(), 180);
    EXPECT_EQ(columns->widget(0)->maximumWidth(), 320);
    EXPECT_EQ(columns->widget(1)->minimumWidth(), 360);
    // The 400 additional pixels go to the detail; sidebar and list keep 220 and 520.
    f.view->resize(1600, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(columns->sizes().mid(0, 2), QList<int>({220, 520}));
    EXPECT_NE(qobject_cast<HistoryListView*>(f.view->contentColumn()), nullptr);
    auto* detail = qobject_cast<CommitDetailView*>(f.view->detail());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->hash(), repo.head());

    // A ref keeps the same history list.
    QWidget* history = f.view->contentColumn();
    // Compared by pointer, so a new list of the same type would fail.
    f.model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/main")));
    EXPECT_EQ(f.view->contentColumn(), history);

    f.model->setSidebarSelection(SidebarSelection::stashes());
    EXPECT_NE(qobject_cast<StashListView*>(f.view->contentColumn()), nullptr);
    EXPECT_TRUE(showsText(f.view->detail(), "No Stash Selected"));

    // The working-copy diff stays in place while another file is selected.
    repo.write("one.txt", "1\n");
    repo.write("two.txt", "2\n");
    f.model->setSidebarSelection(SidebarSelection::workingCopy());
    ASSERT_TRUE(waitUntil([&] { return f.model->workingCopy().size() == 2; }));
    EXPECT_NE(qobject_cast<WorkingCopyListView*>(f.view->contentColumn()), nullptr);
    auto* diff = qobject_cast<WorkingCopyDiffView*>(f.view->detail());
    ASSERT_NE(diff, nullptr);
    // Any other entry would do. The pointer has to stay the same while item() changes, which shows
    // that the diff is updated in place and not built again.
    f.model->setSelectedWorkingCopyItemID(f.model->workingCopy().at(1).id());
    EXPECT_EQ(f.view->detail(), diff);
    EXPECT_EQ(diff->item(), f.model->workingCopy().at(1));

    // With no file selected, the diff gives way to a placeholder.
    f.model->setSelectedWorkingCopyItemID(std::nullopt);
    EXPECT_TRUE(showsText(f.view->detail(), "No File Selected"));
}

TEST(RepositoryWindow, PickingAParentSelectsItOnlyInTheHistory) {
    TempRepo repo;
    commitOnce(repo);
    const QString first = repo.head();
    repo.commitFile("b.txt", "b\n", "Second");
    repo.write("b.txt", "changed\n");
    // Stashing puts the working copy back to HEAD, so the history still ends at "Second", whose
    // detail is shown at first, and its parent is the commit to pick.
    repo.git({"stash", "-q", "-m", "parked"});
    ViewFixture f(loadedModel(repo));

    auto* detail = qobject_cast<CommitDetailView*>(f.view->detail());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->onSelectCommit());
    // Picking a commit replaces the detail, and the old view may be deleted with it. A QPointer
    // turns null in that case, so the later comparison cannot be fooled by a new view that was
    // given the old address. The plain pointer must not be used after the callback.
    QPointer<CommitDetailView> previous = detail;
    detail->onSelectCommit()(first);
    EXPECT_EQ(f.model->selectedCommitHash(), first);
    auto* rebuilt = qobject_cast<CommitDetailView*>(f.view->detail());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->hash(), first);
    EXPECT_NE(rebuilt, previous.data());

    // A stash's detail: its selector, its actions (disabled while an operation runs) and its commit.
    f.model->setSidebarSelection(SidebarSelection::stashes());
    // No wait is needed: the stash existed before the model was loaded.
    ASSERT_EQ(f.model->stashes().size(), 1);
    const Stash stash = f.model->stashes().first();
    EXPECT_TRUE(showsText(f.view->detail(), "stash@{0}"));
    auto* actions = f.view->detail()->findChild<StashActions*>();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isEnabled());
    f.model->setActivity(QStringLiteral("Popping stash…"));
    EXPECT_FALSE(actions->isEnabled());
    f.model->setActivity(std::nullopt);
    EXPECT_TRUE(actions->isEnabled());
    auto* stashCommit = f.view->detail()->findChild<StashDetailView*>();
    ASSERT_NE(stashCommit, nullptr);
    EXPECT_EQ(stashCommit->hash(), stash.hash);
    // The detail of a stash is built without the callback, so there is no way from it to a parent
    // in the history.
    EXPECT_FALSE(stashCommit->onSelectCommit());
}

TEST(RepositoryWindow, ChangingTheSelectionLoadsWhatItShows) {
    TempRepo repo;
    commitOnce(repo);
    ViewFixture f(loadedModel(repo));
    // The stash is made after the model was loaded, which is why the model still has none. The one
    // that turns up later comes from the load that the selection starts.
    repo.write("file.txt", "changed\n");
    repo.git({"stash", "-q"});
    EXPECT_TRUE(f.model->stashes().isEmpty());
    f.model->setSidebarSelection(SidebarSelection::stashes());
    EXPECT_TRUE(waitUntil([&] { return f.model->stashes().size() == 1; }));
}

TEST(RepositoryWindow, ConfirmationRunsItsActionOnlyWhenConfirmed) {
    TempRepo repo;
    commitOnce(repo);
    ViewFixture f(loadedModel(repo));
    int runs = 0;
    // Setting the confirmation on the model is what makes the view open its dialog. The fourth
    // argument decides the role of the confirming button: true gives DestructiveRole here, false
    // gives AcceptRole for "First?" below.
    auto ask = [&] {
        f.model->setPendingConfirmation(PendingConfirmation(
            QStringLiteral("Delete tag “<b>v1</b>”?"), QStringLiteral("The local tag will be deleted."),
            QStringLiteral("Delete Tag"), true, [&runs]() -> QCoro::Task<> {
                ++runs;
                co_return;
            }));
    };

    ask();
    auto* box = qobject_cast<QMessageBox*>(f.view->confirmationDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete tag “<b>v1</b>”?");
    // Plain text makes the user see "<b>" literally; with automatic detection, the name of a tag
    // could be taken for markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), "The local tag will be deleted.");
    EXPECT_EQ(buttonTexts(box), QStringList({"Cancel", "Delete Tag"}));
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Delete Tag")), QMessageBox::DestructiveRole);
    // Cancelling has to clear the request in the model as well as close the dialog, or the model
    // would go on asking a question that is no longer on screen.
    clickButton(box, "Cancel");
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(f.model->pendingConfirmation().has_value());
    EXPECT_EQ(f.view->confirmationDialog(), nullptr);

    ask();
    clickButton(f.view->confirmationDialog(), "Delete Tag");
    // The action is a coroutine and need not have run when the click returns, so the count is
    // polled. Spinning on for a while afterwards would expose a second run.
    EXPECT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_FALSE(f.model->pendingConfirmation().has_value());
    EXPECT_EQ(f.view->confirmationDialog(), nullptr);
    spinFor(50);
    EXPECT_EQ(runs, 1);

    // An action that asks a further question gets a new dialog.
    std::weak_ptr<RepositoryModel> weak = f.model;
    // The model holds the confirmation and with it this lambda. A shared pointer captured here
    // would let the model keep itself alive, so it is captured weakly and locked when the action
    // runs.
    f.model->setPendingConfirmation(PendingConfirmation(
        QStringLiteral("First?"), QString(), QStringLiteral("Go"), false, [weak]() -> QCoro::Task<> {
            if (auto model = weak.lock())
                model->setPendingConfirmation(PendingConfirmation(QStringLiteral("Second?"), QString(),
                                                                  QStringLiteral("Go"), true, {}));
            co_return;
        }));
    box = qobject_cast<QMessageBox*>(f.view->confirmationDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Go")), QMessageBox::AcceptRole);
    clickButton(box, "Go");
    // The first request is cleared around the time its action sets the second one. The clearing
    // must not wipe out the new question, so a dialog has to be there again.
    ASSERT_TRUE(waitUntil([&] { return f.view->confirmationDialog() != nullptr; }));
    EXPECT_EQ(static_cast<QMessageBox*>(f.view->confirmationDialog())->text(), "Second?");
}

TEST(RepositoryWindow, OperationFailedAlertShowsTheMessageAndClearsIt) {
    TempRepo repo;
    commitOnce(repo);
    ViewFixture f(loadedModel(repo));
    const QString message =
        QStringLiteral("remote: <b>AUTHENTICATION FAILED</b> for 'https://example.com/x.git'");
    f.model->setOperationError(message);
    auto* box = qobject_cast<QMessageBox*>(f.view->operationErrorAlert());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Operation Failed");
    EXPECT_EQ(box->informativeText(), message);
    // QMessageBox keeps the informative text in a label of its own, so a plain format on the main
    // text alone would not be enough. The message carries tags to make that visible.
    for (QLabel* label : box->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Without the GitHub CLI there is nothing to sign in with.
    EXPECT_EQ(buttonTexts(box), QStringList({"OK"}));
    clickButton(box, "OK");
    EXPECT_FALSE(f.model->operationError().has_value());
    EXPECT_EQ(f.view->operationErrorAlert(), nullptr);
    EXPECT_FALSE(f.appState.isShowingGitHubSignIn());
}

TEST(RepositoryWindow, AuthenticationFailureOffersSignInWhenTheCLIWasFound) {
    TempRepo repo;
    commitOnce(repo);
    FakeGh gh;
    ViewFixture f(loadedModel(repo), GitHubCLI(gh.executable(), gh.directory()));

    // gh is available for both messages, so the text alone decides: a remote that cannot be read
    // offers only OK, a failed authentication adds the sign-in.
    f.model->setOperationError(QStringLiteral("fatal: could not read from remote repository"));
    EXPECT_EQ(buttonTexts(static_cast<QMessageBox*>(f.view->operationErrorAlert())), QStringList({"OK"}));
    clickButton(f.view->operationErrorAlert(), "OK");

    f.model->setOperationError(
        QStringLiteral("remote: Authentication failed for 'https://github.com/a/b.git/'"));
    auto* box = static_cast<QMessageBox*>(f.view->operationErrorAlert());
    EXPECT_EQ(buttonTexts(box), QStringList({"OK", "Sign In to GitHub…"}));
    // The sign-in button does two things: it raises the request in the AppState and clears the
    // error in the model, so the alert does not stay behind the sign-in.
    clickButton(box, "Sign In to GitHub…");
    EXPECT_TRUE(f.appState.isShowingGitHubSignIn());
    EXPECT_FALSE(f.model->operationError().has_value());
}

TEST(RepositoryWindow, SheetFollowsTheActiveSheet) {
    TempRepo repo;
    commitOnce(repo);
    ViewFixture f(loadedModel(repo));
    f.model->setActiveSheet(RepositorySheet::newBranch());
    QDialog* sheet = f.view->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The same request again keeps the sheet; another one replaces it.
    f.model->setActiveSheet(RepositorySheet::newBranch());
    EXPECT_EQ(f.view->sheet(), sheet);
    // The first sheet closes because it is replaced. That must not be taken for the user closing
    // it, which would clear the request for the second; the check on activeSheet() below guards
    // against this.
    f.model->setActiveSheet(RepositorySheet::stash());
    ASSERT_NE(f.view->sheet(), nullptr);
    EXPECT_NE(f.view->sheet(), sheet);
    EXPECT_TRUE(f.model->activeSheet().has_value());
    // Here control runs the other way: closing the sheet has to clear the request in the model.
    // Events are processed first, so that whatever the closing has posted is done.
    f.view->sheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.model->activeSheet().has_value());
    EXPECT_EQ(f.view->sheet(), nullptr);
}

TEST(RepositoryToolbar, ForcePushPushesOnlyTheBranchTheQuestionNamed) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo);
    publish(repo, remote);
    // Rewrite the published commit so that only a forced push is accepted.
    repo.git({"commit", "-q", "--amend", "-m", "Rewritten"});
    const QString rewritten = repo.head();
    // Asks the bare repository itself, so the checks do not rest on what the model believes it has
    // pushed.
    auto remoteMain = [&] { return remote.git({"rev-parse", "main"}).trimmed(); };
    const QString published = remoteMain();
    ASSERT_NE(published, rewritten);

    ViewFixture f(loadedModel(repo));
    f.view->toolbarControls().forcePush->trigger();
    auto* box = qobject_cast<QMessageBox*>(f.view->confirmationDialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Force push “main”?");
    EXPECT_EQ(box->informativeText(),
              "The remote branch will be overwritten (using --force-with-lease). Commits "
              "others have pushed may be lost.");
    EXPECT_EQ(box->buttonRole(buttonTitled(box, "Force Push")), QMessageBox::DestructiveRole);
    clickButton(box, "Cancel");
    // A push started in spite of Cancel would need some time to arrive, so the remote is not read
    // at once.
    spinFor(100);
    EXPECT_EQ(remoteMain(), published);

    // Another branch became current while the question was up: nothing is pushed.
    f.view->toolbarControls().forcePush->trigger();
    // The new branch starts at the same commit, so the name is all that differs. The question
    // still says "main", and confirming it must not push whatever is current by then.
    repo.git({"switch", "-q", "-c", "other"});
    await(f.model->loadRefs());
    clickButton(f.view->confirmationDialog(), "Force Push");
    ASSERT_TRUE(waitUntil([&] { return f.model->operationError().has_value(); }));
    EXPECT_EQ(*f.model->operationError(), "Nothing was pushed: the current branch is no longer “main”.");
    EXPECT_EQ(remoteMain(), published);
    // A non-zero status means that the ref was not found: "other" was not created on the remote
    // either.
    EXPECT_NE(remote.gitStatus({"rev-parse", "--verify", "-q", "refs/heads/other"}), 0);
    f.model->setOperationError(std::nullopt);

    // Still on the named branch: the push is forced.
    repo.git({"switch", "-q", "main"});
    await(f.model->loadRefs());
    f.view->toolbarControls().forcePush->trigger();
    clickButton(f.view->confirmationDialog(), "Force Push");
    // The remote has the new commit before the model has finished its work, so both are awaited
    // before the error is checked.
    ASSERT_TRUE(waitUntil([&] { return remoteMain() == rewritten && !f.model->activity(); }));
    EXPECT_FALSE(f.model->operationError().has_value());
}

TEST(RepositoryToolbar, RefreshReloadsPullRequestsOnlyWhenTheyAreSelected) {
    TempRepo repo;
    commitOnce(repo);
    FakeGh gh;
    gh.reply("pr list", "[]");
    auto model = loadedModel(repo, gh.executable());
    // Committed after loading, so the model still has one commit and a count of 2 shows that
    // refresh has read the history.
    repo.commitFile("later.txt", "x\n", "Later");

    await(RepositoryView::refresh(model));
    EXPECT_EQ(model->commits().size(), 2);
    // Covers the loading as well as the refresh: gh has not been run at all so far.
    EXPECT_TRUE(gh.runs().isEmpty());

    model->setSidebarSelection(SidebarSelection::pullRequests());
    // Taken after the selection, because selecting may run gh by itself. Such a run must not be
    // counted as the work of refresh.
    const auto before = gh.runs().size();
    await(RepositoryView::refresh(model));
    const auto runs = gh.runs();
    ASSERT_EQ(runs.size(), before + 1);
    EXPECT_EQ(runs.last().mid(0, 2), QStringList({"pr", "list"}));
}

TEST(RepositoryToolbar, PullControlsPullInTheirOwnWay) {
    // Local and remote have each moved on by one commit, so every pull mode ends differently.
    struct Case {
        QString entry;                  // of the Pull menu, or the button itself
        std::optional<int> headParents; // none: refused, HEAD stays
    } cases[] = {
        {"button", 2},
        {"Pull (Merge)", 2},
        {"Pull (Rebase)", 1},
        {"Pull (Fast-Forward Only)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        TempRepo remote(TempRepo::Kind::Bare);
        TempRepo repo;
        commitOnce(repo);
        publish(repo, remote);
        TempRepo other;
        other.git({"remote", "add", "origin", remote.path()});
        other.git({"pull", "-q", "origin", "main"});
        other.commitFile("theirs.txt", "t\n", "Theirs");
        other.git({"push", "-q", "origin", "main"});
        repo.commitFile("ours.txt", "o\n", "Ours");
        // Fetched so that the model knows of both sides: "Ours" only here, "Theirs" only on the
        // remote, on top of one common commit.
        repo.git({"fetch", "-q"});
        const QString before = repo.head();
        ViewFixture f(loadedModel(repo));

        const auto& t = f.view->toolbarControls();
        if (c.entry == "button") {
            t.pull->click();
        } else {
            QAction* entry = nullptr;
            for (QAction* candidate : t.pullMenu->actions())
                if (candidate->text() == c.entry)
                    entry = candidate;
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        }
        // The activity has to be seen before its end is awaited. Waiting only for its absence
        // would succeed at once if the pull had not begun, and the checks below would read the old
        // HEAD.
        ASSERT_TRUE(waitUntil([&] { return f.model->activity().has_value(); }));
        EXPECT_EQ(*f.model->activity(), "Pulling…");
        ASSERT_TRUE(waitUntil([&] { return !f.model->activity(); }));
        if (!c.headParents) {
            // A fast-forward is impossible once both sides have moved on, so git refuses: the
            // error is reported and HEAD is where it was.
            EXPECT_TRUE(f.model->operationError().has_value());
            EXPECT_EQ(repo.head(), before);
            continue;
        }
        EXPECT_FALSE(f.model->operationError().has_value()) << f.model->operationError()->toStdString();
        // rev-list --parents prints the commit followed by its parents, and mid(1) drops the
        // commit itself. A merge leaves two hashes, a rebased commit one. The last hash still
        // carries the newline, hence the trimming below.
        const QStringList parents = repo.git({"rev-list", "--parents", "-n", "1", "HEAD"}).split(' ').mid(1);
        EXPECT_EQ(parents.size(), *c.headParents);
        // Rebased: our commit now sits on top of theirs.
        if (*c.headParents == 1) {
            EXPECT_EQ(parents.first().trimmed(), remote.git({"rev-parse", "main"}).trimmed());
        }
    }
}

TEST(RepositoryToolbar, ControlsRequestSheetsAndRunPushes) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo);
    publish(repo, remote);
    // Sets up what the controls need: a commit to push, a tag on it and an untracked file to
    // stash. Together with the fake gh this enables the actions used below; a disabled QAction
    // does nothing when triggered.
    repo.commitFile("later.txt", "x\n", "Later");
    repo.git({"tag", "v1"});
    repo.write("new.txt", "n\n");
    FakeGh gh;
    ViewFixture f(loadedModel(repo, gh.executable()));
    const auto& t = f.view->toolbarControls();

    t.openRepository->trigger();
    EXPECT_TRUE(f.appState.isShowingOpenPanel());

    const std::pair<QAction*, QString> sheets[] = {
        {t.stash, "stash"}, {t.newBranch, "branch-HEAD"}, {t.createPullRequest, "pull-request"}};
    for (const auto& [control, id] : sheets) {
        control->trigger();
        ASSERT_TRUE(f.model->activeSheet().has_value());
        EXPECT_EQ(f.model->activeSheet()->id(), id);
        // Cleared so that the next control has to set a request of its own and cannot pass on the
        // one before.
        f.model->setActiveSheet(std::nullopt);
    }

    auto remoteHas = [&](const QString& ref) {
        return remote.gitStatus({"rev-parse", "--verify", "-q", ref}) == 0;
    };
    QStringList pushEntries;
    for (QAction* entry : t.pushMenu->actions())
        pushEntries << (entry->isSeparator() ? QStringLiteral("---") : entry->text());
    EXPECT_EQ(pushEntries, QStringList({"Push", "Push Tags", "---", "Force Push…"}));
    t.pushTags->trigger();
    ASSERT_TRUE(waitUntil([&] { return remoteHas("refs/tags/v1") && !f.model->activity(); }));
    // The tag takes the commit itself to the remote, but the remote's main must not move along
    // with it.
    EXPECT_NE(remote.git({"rev-parse", "main"}).trimmed(), repo.head()) << "tags only";
    t.push->click();
    // The branch is one commit ahead until the push is through and the refs are read again.
    // Waiting for 0 therefore cannot succeed too early, as waiting only for the end of the
    // activity could.
    ASSERT_TRUE(waitUntil([&] { return !f.model->activity() && f.model->currentBranch()->ahead == 0; }));
    EXPECT_EQ(remote.git({"rev-parse", "main"}).trimmed(), repo.head());
    EXPECT_FALSE(f.model->operationError().has_value());
}
