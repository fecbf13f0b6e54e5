/*
 * Builds a whole MyApp inside the test process and checks its menus: entries, shortcuts, enabled
 * states and what triggering an entry does. Actions are reached through repositoryActions() or by
 * title through menuEntry, and their effect is read from AppState, from the open RepositoryModel
 * or from the help window. Repositories are real git ones in a TempRepo, so a test commits first,
 * awaits openRepository and only then reads repository(). Effects that arrive later, such as a
 * reload or a window becoming active, are polled with waitUntil.
 */
#include "AppTestSupport.h"
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "github/GitHubAccountModel.h"
#include "model/AppState.h"
#include "support/FakeGh.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace apptest;

namespace {

// refresh, fetch, pull, push, new branch, stash, create pull request
std::array<bool, 7> repositoryEnabling(const MyApp& app) {
    // The positions here are the positions in Case::enabled of RepositoryMenuEnabling, which also
    // adjusts index 6 by number. An action added or moved here has to be added or moved in every
    // row there.
    const auto& a = app.repositoryActions();
    return {a.refresh->isEnabled(),
            a.fetch->isEnabled(),
            a.pull->isEnabled(),
            a.push->isEnabled(),
            a.newBranch->isEnabled(),
            a.stashChanges->isEnabled(),
            a.createPullRequest->isEnabled()};
}

} // namespace

// The lists are compared whole, so they fix the order and the grouping as well as the wording. The
// titles end in the single character "…", not in three dots.
TEST(Menus, ItemsAndShortcuts) {
    MyApp app;
    EXPECT_EQ(app.mainWindow()->windowTitle(), "Pindrel");
    EXPECT_EQ(app.mainWindow()->minimumSize(), QSize(1000, 600));
    EXPECT_EQ(menuEntries(*app.repositoryMenu()),
              QStringList({"Refresh", "---", "Fetch", "Pull", "Push", "---", "New Branch…", "Stash Changes…",
                           "Create Pull Request…", "---", "Sign In to GitHub…"}));
    EXPECT_EQ(menuEntries(*app.helpMenu()),
              QStringList({"Pindrel Help", "---", "Getting Started", "Resolving Conflicts",
                           "Keyboard Shortcuts", "Troubleshooting"}));
    // An empty QKeySequence states that the entry has no shortcut, so giving it one fails the test
    // too.
    const std::pair<QString, QKeySequence> shortcuts[] = {
        {"Refresh", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"Fetch", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
        {"Pull", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"Push", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
        {"New Branch…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
        {"Stash Changes…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Create Pull Request…", QKeySequence()},
        {"Sign In to GitHub…", QKeySequence()},
    };
    for (const auto& [title, keys] : shortcuts)
        EXPECT_EQ(menuEntry(*app.repositoryMenu(), title)->shortcut(), keys) << title.toStdString();
    EXPECT_EQ(menuEntry(*app.fileMenu(), "Open Repository…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(menuEntry(*app.fileMenu(), "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(menuEntry(*app.fileMenu(), "Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
#ifndef Q_OS_MACOS
    // The order of the list counts: its first sequence is the primary one, which shortcut()
    // returns and the menu displays.
    EXPECT_EQ(
        menuEntry(*app.helpMenu(), "Pindrel Help")->shortcuts(),
        QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash), QKeySequence(Qt::Key_F1)}));
#endif
}

// Ctrl+? reaches the program as Ctrl+Shift+/ from most keyboards; that and F1 open the help.
TEST(Menus, TheHelpKeysOpenTheHelp) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {
        {Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_F1, Qt::NoModifier},
    };
    // A new MyApp for each key, so that a help window left over from the first press cannot
    // satisfy the check for the second.
    for (const auto& [key, modifiers] : presses) {
        MyApp app;
        // Set beforehand so that the last check can tell that the keys open the window without
        // picking a topic of their own.
        app.appState()->setHelpTopic(HelpTopic::Stashes);
        app.mainWindow()->show();
        app.mainWindow()->activateWindow();
        // Qt matches shortcuts against the active window, and activation may come some time after
        // the request. A key sent too early would trigger nothing.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == app.mainWindow(); }));
        QTest::keyClick(app.mainWindow(), key, modifiers);
        ASSERT_NE(app.helpWindow(), nullptr) << QKeySequence(key | modifiers).toString().toStdString();
        EXPECT_TRUE(app.helpWindow()->isVisible());
        EXPECT_EQ(app.appState()->helpTopic(), HelpTopic::Stashes);
    }
}

// The cases share one MyApp, so each pass also checks that the menu follows the change from the
// previous repository to the next one.
TEST(Menus, RepositoryMenuEnabling) {
    struct Case {
        const char* name;
        std::function<void(TempRepo& repo, TempRepo& remote)> setUp;
        bool busy;
        std::array<bool, 7> enabled; // Create Pull Request: when gh is found
    } cases[] = {
        // Fetch and Push need no remote in the menu, unlike the toolbar.
        {"no remote, no upstream",
         [](TempRepo&, TempRepo&) {},
         false,
         {true, true, false, true, true, false, true}},
        {"published",
         [](TempRepo& r, TempRepo& o) { publish(r, o); },
         false,
         {true, true, true, true, true, false, true}},
        {"detached",
         [](TempRepo& r, TempRepo& o) {
             // Published first, so that the missing branch is the only difference from the row
             // above: Pull, Push and Create Pull Request go off, while Fetch and New Branch stay
             // on.
             publish(r, o);
             r.git({"checkout", "-q", "--detach"});
         },
         false,
         {true, true, false, false, true, false, false}},
        {"untracked file only",
         [](TempRepo& r, TempRepo&) { r.write("new.txt", "x\n"); },
         false,
         {true, true, false, true, true, true, true}},
        {"while an operation runs",
         [](TempRepo& r, TempRepo& o) {
             // With an upstream and a file to stash, the actions from Refresh to Stash Changes
             // would be on if nothing ran. The row of false values is therefore due to the
             // activity alone.
             publish(r, o);
             r.write("new.txt", "x\n");
         },
         true,
         {false, false, false, false, false, false, false}},
    };

    // std::nullopt leaves the account side without a CLI, on which the sign-in check at the end
    // relies.
    MyApp app(std::make_unique<AppState>(std::nullopt));
    // The empty braces value-initialise the array, which gives seven times false.
    EXPECT_EQ(repositoryEnabling(app), (std::array<bool, 7>{})) << "no repository open";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo remote(TempRepo::Kind::Bare);
        TempRepo repo;
        commitOnce(repo);
        c.setUp(repo, remote);
        await(app.appState()->openRepository(repo.path()));
        auto model = app.appState()->repository();
        ASSERT_NE(model, nullptr);
        // The model locates gh itself; Create Pull Request also needs it.
        auto expected = c.enabled;
        // Lets the test pass with or without gh on the machine: a true at index 6 becomes false
        // when gh is not found, and a false, as in the detached row, stays false.
        expected[6] = expected[6] && model->gitHub().has_value();
        if (c.busy)
            model->setActivity(QStringLiteral("Pulling…"));
        EXPECT_EQ(repositoryEnabling(app), expected);
        // Ends the simulated operation, so that the next case does not start out of a busy state.
        model->setActivity(std::nullopt);
    }
    // Without the GitHub CLI there is no signing in.
    EXPECT_FALSE(app.repositoryActions().signInToGitHub->isEnabled());
}

TEST(Menus, SignInNeedsTheCLIButNoRepository) {
    FakeGh gh;
    MyApp app(std::make_unique<AppState>(GitHubCLI(gh.executable(), gh.directory())));
    QAction* signIn = app.repositoryActions().signInToGitHub;
    // Read straight after construction without any wait, to cover the time before gh has answered.
    EXPECT_TRUE(signIn->isEnabled()) << "the account is still being checked";
    signIn->trigger();
    EXPECT_TRUE(app.appState()->isShowingGitHubSignIn());
}

TEST(Menus, RepositoryCommandsActOnTheOpenModel) {
    TempRepo repo;
    commitOnce(repo);
    MyApp app;
    await(app.appState()->openRepository(repo.path()));
    auto model = app.appState()->repository();
    // Attached once the repository is open, so that it counts the two triggers and nothing that
    // opening may have notified.
    QSignalSpy sheetRequests(model.get(), &RepositoryModel::activeSheetChanged);
    app.repositoryActions().newBranch->trigger();
    app.repositoryActions().newBranch->trigger();
    // Every request notifies, even for the sheet already requested.
    EXPECT_EQ(sheetRequests.count(), 2);
    ASSERT_TRUE(model->activeSheet().has_value());
    EXPECT_EQ(model->activeSheet()->id(), "branch-HEAD");

    // Committed with git directly, past the model. commitOnce made the first commit, so the count
    // reaches 2 once the refresh, which runs asynchronously, has read the history again.
    repo.commitFile("later.txt", "x\n", "Later");
    app.repositoryActions().refresh->trigger();
    EXPECT_TRUE(waitUntil([&] { return model->commits().size() == 2; }));
}

TEST(Menus, OpenRecentTitlesAndClearMenu) {
    TempRepo repo;
    commitOnce(repo);
    MyApp app;
    AppState* state = app.appState();
    await(state->openRepository(repo.path()));
    // Nothing but opening the repository puts this entry there.
    EXPECT_EQ(menuEntries(*app.openRecentMenu()),
              QStringList({QFileInfo(repo.path()).fileName(), "---", "Clear Menu"}));

    // Two folders are called "app", so each title adds its parent folder: "/tmp/work/app" becomes
    // "app — work". "solo" and "R&D" are unique and go without one.
    state->setRecentRepositories({"/tmp/work/app", "/tmp/home/app", "/tmp/x/solo", "/tmp/y/R&D"});
    // "&&" is how a menu shows one "&" instead of taking it as a mnemonic.
    EXPECT_EQ(menuEntries(*app.openRecentMenu()),
              QStringList({"app — work", "app — home", "solo", "R&&D", "---", "Clear Menu"}));
    EXPECT_TRUE(menuEntry(*app.openRecentMenu(), "Clear Menu")->isEnabled());

    // Clearing empties the list and its stored copy but leaves the repository open. The entry
    // itself remains, disabled, as there is nothing left to clear.
    menuEntry(*app.openRecentMenu(), "Clear Menu")->trigger();
    EXPECT_EQ(menuEntries(*app.openRecentMenu()), QStringList({"Clear Menu"}));
    EXPECT_FALSE(menuEntry(*app.openRecentMenu(), "Clear Menu")->isEnabled());
    // The stored value is checked apart from the menu, because a list emptied only in memory would
    // be back at the next start.
    EXPECT_TRUE(settings().value(AppState::recentRepositoriesKey).toStringList().isEmpty());
    EXPECT_NE(state->repository(), nullptr);
    // The stored list does not come back later in the run.
    state->loadRecentRepositories();
    EXPECT_TRUE(state->recentRepositories().isEmpty());
}

TEST(Menus, OpenRecentOpensTheEntry) {
    TempRepo repo;
    commitOnce(repo);
    MyApp app;
    app.appState()->setHasLoadedRecentRepositories(true);
    app.appState()->setRecentRepositories({repo.path()});
    // The folder name alone is the title, since no other entry shares it. Opening is asynchronous,
    // so the model is not there yet when trigger() returns.
    menuEntry(*app.openRecentMenu(), QFileInfo(repo.path()).fileName())->trigger();
    ASSERT_TRUE(waitUntil([&] { return app.appState()->repository() != nullptr; }));
    EXPECT_EQ(app.appState()->repository()->url(), repo.path());
}

TEST(Menus, HelpOpensTheHelpWindowOnItsTopic) {
    MyApp app;
    AppState* state = app.appState();
    state->setHelpTopic(HelpTopic::Branches);
    // Attached after the topic has been set, so a count of 0 means that the general help entry
    // left the topic alone.
    QSignalSpy topicChanges(state, &AppState::helpTopicChanged);
    menuEntry(*app.helpMenu(), "Pindrel Help")->trigger();
    ASSERT_NE(app.helpWindow(), nullptr);
    EXPECT_TRUE(app.helpWindow()->isVisible());
    EXPECT_EQ(app.helpWindow()->windowTitle(), "Pindrel Help");
    EXPECT_EQ(app.helpWindow()->size(), QSize(900, 640));
    EXPECT_EQ(state->helpTopic(), HelpTopic::Branches);
    EXPECT_EQ(topicChanges.count(), 0);

    // Kept for comparing identity: a second window could not have the same address while this one
    // exists.
    QWidget* window = app.helpWindow();
    menuEntry(*app.helpMenu(), "Resolving Conflicts")->trigger();
    EXPECT_EQ(state->helpTopic(), HelpTopic::Conflicts);
    EXPECT_EQ(app.helpWindow(), window) << "an open help window is brought to the front, not duplicated";

    // A minimised help window comes back and is the active one; a maximised one stays maximised.
    for (const Qt::WindowStates before :
         {Qt::WindowStates(Qt::WindowNoState), Qt::WindowStates(Qt::WindowMaximized)}) {
        // The earlier state is kept beneath the minimised flag: maximised and minimised together
        // must come back as maximised, minimised alone as a normal window.
        window->setWindowState(before | Qt::WindowMinimized);
        app.mainWindow()->show();
        // Takes the activation away from the help window, so that the final check cannot pass
        // merely because that window was still active.
        app.mainWindow()->activateWindow();
        ASSERT_TRUE(window->isMinimized());
        menuEntry(*app.helpMenu(), "Pindrel Help")->trigger();
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->isMaximized(), before == Qt::WindowMaximized);
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    }
}
