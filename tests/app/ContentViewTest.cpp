/*
 * Drives a ContentView through its AppState and checks what the window shows: the welcome screen,
 * the folder chooser, the alert for a failed open, the repository view and the GitHub sign-in
 * sheet. The tests set state or click a widget, let the event loop run, and then read both sides,
 * because closing a panel, alert or sheet must also reset the flag or message in AppState that
 * brought it up. Opening is asynchronous, so the tests await it or poll until the view appears.
 */
#include "app/ContentView.h"

#include "AppTestSupport.h"
#include "app/RepositoryView.h"
#include "app/WelcomeView.h"
#include "github/GitHubAccountModel.h"
#include "model/AppState.h"
#include "support/FakeGh.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace apptest;

namespace {
// An AppState and a view on it, with no repository opened by the fixture itself. Members are
// destroyed in reverse order, so the view goes before the AppState it points to and before the
// list its callback appends to.
struct ContentFixture {
    AppState appState;
    QStringList openedWindows;
    std::unique_ptr<ContentView> content;

    ContentFixture() {
        // The callback records the ids of requested windows instead of opening them. It captures
        // this, so the fixture has to stay where it was constructed.
        content =
            std::make_unique<ContentView>(&appState, [this](const QString& id) { openedWindows << id; });
        content->resize(1000, 600);
    }
};
} // namespace

TEST(WelcomeScreen, ShowsItsTextsAndActions) {
    ContentFixture f;
    auto* welcome = qobject_cast<WelcomeView*>(f.content->currentView());
    ASSERT_NE(welcome, nullptr);
    QStringList texts;
    for (QLabel* label : welcome->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("No Repository Open"));
    EXPECT_TRUE(texts.contains("Open a folder containing a Git repository to browse its history."));
    EXPECT_EQ(welcome->openRepositoryButton()->text(), "Open Repository…");
    // The main action is drawn filled with the accent colour.
    const QImage open = welcome->openRepositoryButton()->grab().toImage();
    const QColor accent = welcome->palette().color(QPalette::Highlight);
    int accented = 0;
    for (int y = 0; y < open.height(); ++y)
        for (int x = 0; x < open.width(); ++x) {
            const QColor pixel = open.pixelColor(x, y);
            // Adds 1 for a pixel close to the accent's hue. The saturation test leaves out greys
            // and white, whose hue says nothing. With an accent hue of 210, hues from 191 to 229
            // count.
            accented += pixel.hsvSaturation() > 60 && qAbs(pixel.hsvHue() - accent.hsvHue()) < 20;
        }
    // A third of the area is enough, which leaves room for the label and the edges: a 180 by 30
    // image has 5400 pixels, so more than 1800 must match. An outline or coloured text alone would
    // stay far below that.
    EXPECT_GT(accented, open.width() * open.height() / 3);

    // Cancelling the folder chooser changes nothing.
    welcome->openRepositoryButton()->click();
    EXPECT_TRUE(f.appState.isShowingOpenPanel());
    QDialog* panel = f.content->openPanel();
    ASSERT_NE(qobject_cast<QFileDialog*>(panel), nullptr);
    panel->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.appState.isShowingOpenPanel());
    EXPECT_EQ(f.content->openPanel(), nullptr);
    EXPECT_EQ(f.content->openFailureAlert(), nullptr);
    EXPECT_EQ(f.content->currentView(), welcome);

    // Starts from a different topic, so that finding GettingStarted afterwards proves the button
    // set it.
    f.appState.setHelpTopic(HelpTopic::Remotes);
    welcome->gettingStartedButton()->click();
    EXPECT_EQ(f.appState.helpTopic(), HelpTopic::GettingStarted);
    EXPECT_EQ(f.openedWindows, QStringList({"help"}));
}

TEST(WelcomeScreen, ChoosingAFolderOpensItsRepository) {
    TempRepo repo;
    commitOnce(repo);
    ContentFixture f;
    f.appState.setIsShowingOpenPanel(true);
    auto* panel = qobject_cast<QFileDialog*>(f.content->openPanel());
    ASSERT_NE(panel, nullptr);
    // The folder has to exist before the chooser can select it.
    QDir().mkpath(repo.filePath("sub"));
    panel->setDirectory(repo.path());
    panel->selectFile(repo.filePath("sub"));
    // QFileDialog makes accept() protected while QDialog has it public. The call through the base
    // pointer compiles and, being virtual, still runs the file dialog's own version.
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(waitUntil([&] { return f.content->repositoryView() != nullptr; }));
    EXPECT_FALSE(f.appState.isShowingOpenPanel());
    // The folder chosen was sub, yet the model's url is the top of the work tree: opening a
    // subfolder opens the repository around it.
    EXPECT_EQ(f.content->repositoryView()->model()->url(), repo.path());
}

TEST(ContentView, FailedOpenShowsTheAlertAndKeepsWhatWasShown) {
    TempRepo repo;
    commitOnce(repo);
    ContentFixture f;
    await(f.appState.openRepository(repo.path()));
    RepositoryView* shown = f.content->repositoryView();
    ASSERT_NE(shown, nullptr);

    // An ordinary folder without a repository; QTemporaryDir replaces the six X's with random
    // characters and removes the folder at the end of the test.
    QTemporaryDir plain(TestEnvironment::scratchRoot() + "/plain-XXXXXX");
    await(f.appState.openRepository(plain.path()));
    auto* alert = qobject_cast<QMessageBox*>(f.content->openFailureAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Unable to Open Repository");
    EXPECT_TRUE(
        alert->informativeText().startsWith(QStringLiteral("“%1” doesn’t appear to be a Git repository.\n\n")
                                                .arg(QFileInfo(plain.path()).fileName())));
    EXPECT_EQ(buttonTexts(alert), QStringList({"OK"}));
    clickButton(alert, "OK");
    EXPECT_FALSE(f.appState.errorMessage().has_value());
    EXPECT_EQ(f.content->openFailureAlert(), nullptr);
    // The same pointer as before, so the failed open neither closed the first repository nor
    // rebuilt its view.
    EXPECT_EQ(f.content->repositoryView(), shown);
}

TEST(ContentView, AnotherRepositoryGetsANewWindowContent) {
    TempRepo first;
    commitOnce(first);
    TempRepo second;
    commitOnce(second);
    ContentFixture f;
    f.content->show();
    await(f.appState.openRepository(first.path()));
    // A QPointer turns null when the view is destroyed, so the end of this test can watch for the
    // deletion without touching a dangling pointer.
    QPointer<RepositoryView> before = f.content->repositoryView();
    ASSERT_TRUE(before);
    EXPECT_EQ(f.content->window()->windowTitle(), QFileInfo(first.path()).fileName());
    f.appState.repository()->setSidebarSelection(SidebarSelection::stashes());

    await(f.appState.openRepository(second.path()));
    RepositoryView* after = f.content->repositoryView();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.data());
    EXPECT_EQ(after->model(), f.appState.repository());
    EXPECT_EQ(f.content->window()->windowTitle(), QFileInfo(second.path()).fileName());
    // Polls because the old view may still be alive right after the switch and go only when the
    // event loop runs.
    EXPECT_TRUE(waitUntil([&] { return before.isNull(); }));
}

TEST(ContentView, LaunchRestoresTheLastRepository) {
    TempRepo repo;
    commitOnce(repo);
    // Stored before the fixture is built and shown, since nothing else in this test names a
    // repository to open.
    settings().setValue(AppState::lastRepositoryKey, repo.path());
    ContentFixture f;
    f.content->show();
    EXPECT_TRUE(waitUntil([&] { return f.content->repositoryView() != nullptr; }));
    // The listener that clears the settings runs when a test starts, not after the last one, so
    // the stored paths are taken out here.
    settings().remove(AppState::lastRepositoryKey);
    settings().remove(AppState::recentRepositoriesKey);
}

TEST(ContentView, SignInSheetReloadsPullRequestsOnlyAfterASignInWithThemSelected) {
    TempRepo repo;
    commitOnce(repo);
    FakeGh gh;
    gh.reply(
        "auth status",
        R"({"hosts":{"github.com":[{"state":"success","active":true,"login":"octo","gitProtocol":"https"}]}})");
    AppState appState(GitHubCLI(gh.executable(), gh.directory()));
    ContentView content(&appState, {});
    await(appState.openRepository(repo.path()));
    auto model = appState.repository();
    model->setSidebarSelection(SidebarSelection::pullRequests());
    // The load started by selecting pull requests must be over before the spy is attached, or its
    // notifications would be counted with those of the sheet.
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingPullRequests(); }));
    QSignalSpy loads(model.get(), &RepositoryModel::isLoadingPullRequestsChanged);

    // Shows the sheet and closes it again. The sheet is rejected in both the signed-in and the
    // signed-out case, so what differs is the account's status and the sidebar selection. A failed
    // ASSERT in here leaves the lambda, not the test.
    auto signInAndClose = [&] {
        appState.setIsShowingGitHubSignIn(true);
        QDialog* sheet = content.signInSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->reject();
        QCoreApplication::processEvents();
        EXPECT_FALSE(appState.isShowingGitHubSignIn());
        EXPECT_EQ(content.signInSheet(), nullptr);
    };

    // Not signed in (still checking): nothing is reloaded.
    signInAndClose();
    // A reload that does not happen sends no signal to wait for, so the event loop gets 50 ms in
    // which an unwanted one could show up.
    spinFor(50);
    EXPECT_EQ(loads.count(), 0);

    // Takes the answer of the fake gh to "auth status", which names an active login, and so moves
    // the account from checking to signed in.
    await(appState.gitHubAccount()->refresh());
    ASSERT_TRUE(appState.gitHubAccount()->status().isSignedIn());
    signInAndClose();
    EXPECT_TRUE(waitUntil([&] { return loads.count() == 2; })) << "one load: on, then off";

    model->setSidebarSelection(SidebarSelection::history());
    // Drops the two notifications counted above, so that zero at the end means no load since the
    // selection moved to the history.
    loads.clear();
    signInAndClose();
    spinFor(50);
    EXPECT_EQ(loads.count(), 0);
}
