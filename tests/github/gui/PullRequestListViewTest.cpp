/*
 * Checks the pull request list with its filter, placeholders and row menu against a fake gh. The
 * fixture's open() builds the account state, the model and the view in that order and returns
 * after the first load, so replies and repository changes have to be in place before it is called.
 * From there the tests act on the view and look at the model, or the reverse, since selection
 * passes both ways. Recorded gh runs show whether a step loaded anything.
 */
#include "github/gui/PullRequestListView.h"

#include "github/GitHubAccountModel.h"
#include "github/gui/PullRequestRow.h"
#include "github/gui/SegmentedPicker.h"
#include "help/gui/HelpButton.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/EmptyStateView.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// As gh prints them, with keys the records do not keep.
QByteArray entry(int number, const char* title) {
    // The first arg() fills every %1, in the number, the branch name and the address; the second
    // fills the title. The title goes into the JSON unescaped, so it must not contain quotes or
    // backslashes.
    return QStringLiteral(R"({"number":%1,"title":"%2","state":"OPEN","isDraft":false,
      "author":{"login":"octo","id":"MDQ6","is_bot":false},"headRefName":"fix-%1","baseRefName":"main",
      "createdAt":"2024-03-01T10:00:00Z","updatedAt":"2024-03-02T10:00:00Z",
      "url":"https://github.com/o/r/pull/%1","labels":[],"reviewDecision":"","milestone":null})")
        .arg(number)
        .arg(QString::fromUtf8(title))
        .toUtf8();
}

// The order matters: 3 is the first row and is selected after loading, 5 is the second.
const QByteArray twoOpen = "[" + entry(3, "Fix the parser") + "," + entry(5, "Add a view") + "]";
const QByteArray signedInAnswer =
    R"({"hosts":{"github.com":[{"state":"success","active":true,"host":"github.com","login":"octo",
    "tokenSource":"keyring","gitProtocol":"https"}]}})";

// Covers the buttons the view lists as actions; a help button is not among them and is looked up
// separately.
QStringList actionTexts(EmptyStateView* view) {
    QStringList texts;
    for (QPushButton* button : view->actions())
        texts << button->text();
    return texts;
}

// The view is given a plain pointer to the app state, so the app state has to outlive it.
// Declaring the view last means it is destroyed first.
class PullRequestListViewTest : public ::testing::Test {
protected:
    void SetUp() override { repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first")); }

    // A window over a loaded model; gh for the model and the account unless `withGh` is false.
    void open(bool withGh = true) {
        // Stays empty without gh, so the account and the model are both told that there is none.
        std::optional<GitHubCLI> accountCLI;
        if (withGh)
            accountCLI = GitHubCLI(gh.executable(), gh.directory());
        appState = std::make_unique<AppState>(accountCLI);
        model = RepositoryModel::create(repo.path(), withGh ? std::optional<QString>(gh.executable())
                                                            : std::optional<QString>());
        // The refs are loaded before the view exists, so the current branch is known when the
        // create button is first set up.
        await(model->loadRefs());
        view = std::make_unique<PullRequestListView>(appState.get(), model);
        view->resize(500, 600);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return !model->isLoadingPullRequests(); }));
    }

    // Counts list loads of any filter, as only the first two arguments are compared.
    int listRuns() const {
        int count = 0;
        for (const QStringList& run : gh.runs())
            count += run.mid(0, 2) == QStringList({"pr", "list"});
        return count;
    }

    TempRepo repo;
    FakeGh gh;
    std::unique_ptr<AppState> appState;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<PullRequestListView> view;
};

} // namespace

// Signing in would not help when gh itself is missing, so the button for it is left out and trying
// again is the one action.
TEST_F(PullRequestListViewTest, WithoutGhShowsWhyAndOffersNoSignIn) {
    open(false);
    EXPECT_FALSE(view->createButton()->isEnabled());
    EXPECT_EQ(view->currentContent(), view->unavailableState());
    EXPECT_EQ(view->unavailableState()->title(), "Pull Requests Unavailable");
    EXPECT_EQ(view->unavailableState()->description(), RepositoryModel::missingGitHubCLIMessage);
    EXPECT_EQ(actionTexts(view->unavailableState()), QStringList({"Try Again"}));
    // The help button comes last, on troubleshooting.
    const auto helpButtons = view->unavailableState()->findChildren<HelpButton*>();
    ASSERT_EQ(helpButtons.size(), 1);
    EXPECT_EQ(helpButtons.first()->topic(), HelpTopic::Troubleshooting);
}

// The offer to sign in depends on the account's status as well as on the failed load, so the test
// changes the status and watches the buttons follow.
TEST_F(PullRequestListViewTest, FailedLoadOffersSignInUnlessSignedIn) {
    gh.reply(QStringLiteral("pr list"), {}, 1, "HTTP 401: Bad credentials\n");
    gh.reply(QStringLiteral("auth status"), "You are not logged into any GitHub hosts.\n", 1);
    open();
    EXPECT_EQ(view->unavailableState()->description(), "HTTP 401: Bad credentials");
    // The account is refreshed explicitly, as its status is read apart from the list; until it is
    // known the sign-in button cannot be relied on.
    await(appState->gitHubAccount()->refresh());
    ASSERT_EQ(actionTexts(view->unavailableState()), QStringList({"Sign In to GitHub…", "Try Again"}));
    view->unavailableState()->actions().at(0)->click();
    EXPECT_TRUE(appState->isShowingGitHubSignIn());

    // Try Again loads once more; the failure stays on screen until that load ends.
    const int before = listRuns();
    view->unavailableState()->actions().at(1)->click();
    // The flag is set within the click itself, so it can be checked without waiting.
    EXPECT_TRUE(model->isLoadingPullRequests());
    EXPECT_EQ(view->currentContent(), view->unavailableState());
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingPullRequests(); }));
    EXPECT_EQ(listRuns(), before + 1);

    gh.clearReplies();
    gh.reply(QStringLiteral("auth status"), signedInAnswer);
    await(appState->gitHubAccount()->refresh());
    ASSERT_EQ(appState->gitHubAccount()->status().kind(), GitHubAccountModel::Status::Kind::SignedIn);
    // The list was not loaded again: the failure is still shown, and the new account status alone
    // removes the sign-in button.
    EXPECT_EQ(actionTexts(view->unavailableState()), QStringList({"Try Again"}));
}

TEST_F(PullRequestListViewTest, ListsSelectsAndFilters) {
    // Each state has its own answer, so the rows reveal which filter was really asked for.
    gh.reply(QStringLiteral("pr list --state open"), twoOpen);
    gh.reply(QStringLiteral("pr list --state merged"), "[]");
    open();
    EXPECT_TRUE(view->createButton()->isEnabled());
    EXPECT_EQ(view->createButton()->accessibleName(), "Create Pull Request");
    ASSERT_EQ(view->currentContent(), view->list());
    ASSERT_EQ(view->listModel()->rowCount(), 2);
    // The first pull request is selected by the load, without any click.
    EXPECT_EQ(model->selectedPullRequestNumber(), std::optional<qint64>(3));
    EXPECT_TRUE(view->list()->selectionModel()->isRowSelected(0));
    EXPECT_FALSE(view->progress()->isVisible());

    // Selecting a row selects its pull request, and the other way round.
    view->list()->selectionModel()->select(view->listModel()->index(1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model->selectedPullRequestNumber(), std::optional<qint64>(5));
    model->setSelectedPullRequestNumber(3);
    EXPECT_TRUE(view->list()->selectionModel()->isRowSelected(0));

    // Another filter: the spinner shows and the old rows stay until the load ends.
    view->filterPicker()->segment(2)->click();
    EXPECT_EQ(model->pullRequestFilter(), PullRequestFilter::Merged);
    EXPECT_TRUE(view->progress()->isVisible());
    EXPECT_EQ(view->currentContent(), view->list());
    EXPECT_EQ(view->listModel()->rowCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingPullRequests(); }));
    EXPECT_EQ(view->currentContent(), view->placeholder());
    EXPECT_EQ(view->placeholder()->title(), "No Merged Pull Requests");
    // Number 3 is not in the merged list, so the selection is cleared rather than left on a row
    // that is gone.
    EXPECT_FALSE(model->selectedPullRequestNumber().has_value());
    EXPECT_EQ(gh.runs().last().mid(0, 4), QStringList({"pr", "list", "--state", "merged"}));

    // Choosing the filter already chosen is no change and loads nothing.
    const int before = listRuns();
    view->filterPicker()->segment(2)->click();
    // Leaves time for an unwanted load to be recorded before counting.
    spinFor(50);
    EXPECT_EQ(listRuns(), before);

    view->createButton()->click();
    ASSERT_TRUE(model->activeSheet().has_value());
    EXPECT_EQ(model->activeSheet()->kind, RepositorySheet::Kind::CreatePullRequest);
}

TEST_F(PullRequestListViewTest, CreateNeedsABranch) {
    gh.reply(QStringLiteral("pr list"), twoOpen);
    // Detaches HEAD before open() reads the refs. The gh answer is in place, so a missing gh
    // cannot be what disables the button.
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    open();
    EXPECT_FALSE(view->createButton()->isEnabled());
}

TEST_F(PullRequestListViewTest, RowMenu) {
    gh.reply(QStringLiteral("pr list"), twoOpen);
    gh.reply(QStringLiteral("pr checkout"), "");
    open();
    // No listed pull request has number 4, so there is no menu; callers must be ready for null.
    EXPECT_EQ(view->makeRowMenu(4), nullptr);
    // The caller owns the menu, which is why it is held in a unique_ptr here.
    std::unique_ptr<QMenu> menu(view->makeRowMenu(5));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Check Out Branch", "Open on GitHub", "Copy Link"}));

    menu->actions().at(2)->trigger();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    // The link is offered as plain text and in no other format.
    EXPECT_EQ(clipboard->formats(), QStringList({"text/plain"}));
    EXPECT_EQ(clipboard->text(), "https://github.com/o/r/pull/5");

    menu->actions().at(0)->trigger();
    // The checkout runs in the background; the end of the model's activity marks that it is done.
    ASSERT_TRUE(waitUntil([&] { return !model->activity(); }));
    bool checkedOut = false;
    for (const QStringList& run : gh.runs())
        checkedOut |= run == QStringList({"pr", "checkout", "5"});
    EXPECT_TRUE(checkedOut);

    // Empty space below the rows has no menu.
    const QPoint below(10, view->list()->viewport()->height() - 2);
    ASSERT_FALSE(view->list()->indexAt(below).isValid());
    // The signal is sent directly, so the handler is tested without depending on how the platform
    // delivers a right click.
    emit view->list()->customContextMenuRequested(below);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
