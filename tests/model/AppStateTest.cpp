/*
 * Tests how AppState opens, replaces and restores repositories, keeps the recent list and has the
 * GitHub account checked again, using real git in temporary folders and a fake gh. Opening is a
 * coroutine: many tests just await it, while others start it, step in halfway and await the task
 * afterwards. What the tests share is the settings store, which the fixture clears before and
 * after each one. HeldRead stops git at the reading of a chosen file to fix the order of events,
 * and GitTrace counts git commands, so a test can tell a shared load from a repeated one.
 */
#include "model/AppState.h"

#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "github/GitHubAccountModel.h"
#include "model/FileWatcher.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/HeldRead.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives each test an empty store and an AppState without gh. The `state` member is constructed
// before SetUp clears the store. That does no harm because the stored values are read on load,
// which is also why tests can store values after the state exists.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { store().clear(); }
    void TearDown() override { store().clear(); }

    // One object serves the whole run. The sync on each call brings it in line with the file
    // first, so that clear works on what is stored now.
    static QSettings& store() {
        static QSettings settings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"));
        settings.sync();
        return settings;
    }
    // Looks in the settings and not in the state's memory, so it shows what was really saved. A
    // missing key gives an invalid QVariant, which reads as an empty string or list.
    static QVariant stored(const QString& key) {
        QSettings settings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"));
        return settings.value(key);
    }
    static void storeValue(const QString& key, const QVariant& value) {
        QSettings settings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"));
        settings.setValue(key, value);
    }
    // The path with links resolved, which is the form the model's url and the saved entries have.
    // A temporary folder may itself lie behind a link, so comparing with repo.path() could fail.
    // The folder must exist, or the result is empty.
    static QString root(const TempRepo& repo) { return QDir(repo.path()).canonicalPath(); }

    AppState state{std::optional<GitHubCLI>()};
};

// Makes paths of folders that do not exist, numbered from zero: folders(3) gives /nowhere/repo0 to
// /nowhere/repo2. The recent list takes them as they are, so its tests need no repositories.
QStringList folders(int count) {
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QStringLiteral("/nowhere/repo%1").arg(i);
    return result;
}

} // namespace

TEST_F(AppStateTest, StartsClosedWithTheFirstHelpTopicAndPrivateSettings) {
    EXPECT_EQ(state.repository(), nullptr);
    EXPECT_NE(state.gitHubAccount(), nullptr);
    EXPECT_EQ(state.helpTopic(), HelpTopic::GettingStarted);
    // Constructing the state reads no list; that waits for loadRecentRepositories.
    EXPECT_FALSE(state.hasLoadedRecentRepositories());
    // Tests never touch the user's real settings.
    EXPECT_TRUE(QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"))
                    .fileName()
                    .startsWith(TestEnvironment::scratchRoot()));
}

TEST_F(AppStateTest, OpeningASubfolderOpensTheWorkTreeLoadsAndWatchesIt) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("sub/a.txt"), "a", QStringLiteral("first"));
    QSignalSpy repositories(&state, &AppState::repositoryChanged);
    // Passes a folder inside the work tree. The model, the last-repository key and the recent list
    // all get the root of the work tree instead.
    await(state.openRepository(repo.filePath(QStringLiteral("sub"))));

    ASSERT_NE(state.repository(), nullptr);
    EXPECT_EQ(repositories.count(), 1);
    const auto model = state.repository();
    EXPECT_EQ(model->url(), root(repo));
    EXPECT_EQ(stored(AppState::lastRepositoryKey).toString(), root(repo));
    EXPECT_EQ(state.recentRepositories(), QStringList{root(repo)});
    EXPECT_EQ(stored(AppState::recentRepositoriesKey).toStringList(), QStringList{root(repo)});
    // Awaiting the open is enough: history, branches and working copy are loaded and the watcher
    // runs by then, so nothing here has to be waited for.
    EXPECT_EQ(model->commits().size(), 1);
    EXPECT_EQ(model->localBranches().size(), 1);
    EXPECT_EQ(model->workingCopyRevision(), 1);
    ASSERT_NE(model->fileWatcher(), nullptr);
    EXPECT_TRUE(model->fileWatcher()->isRunning());
    EXPECT_FALSE(model->gitHub().has_value()); // the state was made without gh

    FakeGh gh;
    AppState withGh{GitHubCLI(gh.executable(), gh.directory())};
    await(withGh.openRepository(repo.path()));
    ASSERT_TRUE(withGh.repository()->gitHub().has_value());
    EXPECT_EQ(withGh.repository()->gitHub()->executable(), gh.executable());
    // The executable is carried over from the state's gh but the directory is not: the model's gh
    // works in the root of its repository, while the state's was made with gh.directory().
    EXPECT_EQ(withGh.repository()->gitHub()->directory(), root(repo));
}

TEST_F(AppStateTest, OpeningAFolderOutsideAWorkTreeReportsItAndForgetsTheFolder) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    await(state.openRepository(repo.path()));
    // Kept to show that a failed open leaves the repository already shown in place.
    const auto open = state.repository();

    TempRepo folder(TempRepo::Kind::Empty);
    // Puts the folder on the list first; otherwise its absence at the end would prove nothing.
    state.rememberRecentRepository(folder.path());
    QSignalSpy repositories(&state, &AppState::repositoryChanged);
    await(state.openRepository(folder.path()));

    ASSERT_TRUE(state.errorMessage().has_value());
    const QString name = QDir(folder.path()).dirName();
    // The program's own sentence comes first and git's output follows after a blank line. Only a
    // fragment of git's part is checked below, so the rest of its wording is free to differ.
    EXPECT_TRUE(state.errorMessage()->startsWith(
        QStringLiteral("“") + name + QStringLiteral("” doesn’t appear to be a Git repository.\n\n")))
        << state.errorMessage()->toStdString();
    EXPECT_TRUE(state.errorMessage()->contains(QStringLiteral("not a git repository")))
        << state.errorMessage()->toStdString();
    EXPECT_EQ(state.recentRepositories(), QStringList{root(repo)});
    EXPECT_EQ(state.repository(), open);
    EXPECT_EQ(repositories.count(), 0);

    // A later successful open leaves the message in place.
    await(state.openRepository(repo.path()));
    EXPECT_TRUE(state.errorMessage().has_value());
}

TEST_F(AppStateTest, ReopeningReplacesTheModelAndShutsTheOldOneDown) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    await(state.openRepository(repo.path()));
    // This reference keeps the old model alive after it is replaced, so that its shutdown can be
    // inspected.
    const auto first = state.repository();
    ASSERT_NE(first->fileWatcher(), nullptr);
    // Gives the old model a refresh task and pending changes. Without them, the checks below that
    // both are gone would pass even if nothing were shut down.
    first->handleFileEvents(RepositoryChanges::All);
    ASSERT_TRUE(first->hasRefreshTask());

    await(state.openRepository(repo.path()));
    EXPECT_NE(state.repository(), first);
    EXPECT_EQ(first->fileWatcher(), nullptr);
    EXPECT_FALSE(first->hasRefreshTask());
    EXPECT_TRUE(first->pendingChanges().isEmpty());
    EXPECT_NE(state.repository()->fileWatcher(), nullptr);
    EXPECT_EQ(state.recentRepositories(), QStringList{root(repo)});
}

TEST_F(AppStateTest, AnEarlierSlowerOpenDoesNotWatchAModelThatWasReplaced) {
    TempRepo big;
    // A long history makes the first open slow enough for the second, started after it, to
    // overtake it.
    importCommits(big, 4000);
    TempRepo small;
    small.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));

    QList<std::shared_ptr<RepositoryModel>> opened;
    // Records each model the state switches to. Holding them keeps a replaced model alive, so that
    // its watcher can be checked at the end.
    QObject::connect(&state, &AppState::repositoryChanged, [&] { opened << state.repository(); });
    auto slow = state.openRepository(big.path());
    auto quick = state.openRepository(small.path());
    await(std::move(quick));
    await(std::move(slow));

    ASSERT_EQ(opened.size(), 2);
    const auto current = state.repository();
    EXPECT_EQ(current, opened.last());
    // Which open switches last is left open. Whichever model is current must be watched, and the
    // one it replaced must not be, even though its own open ran on to the end.
    for (const auto& model : opened) {
        if (model != current) {
            EXPECT_EQ(model->fileWatcher(), nullptr) << model->url().toStdString();
        }
    }
    EXPECT_NE(current->fileWatcher(), nullptr);
}

TEST_F(AppStateTest, RecentListMovesToTheFrontWithoutDuplicatesAndKeepsTen) {
    // Each folder goes to the front, so after repo0 to repo10 the list starts with repo10, and
    // repo0, the oldest of eleven, has dropped off the end.
    for (const QString& folder : folders(11))
        state.rememberRecentRepository(folder);
    EXPECT_EQ(state.recentRepositories().size(), 10);
    EXPECT_EQ(state.recentRepositories().first(), QStringLiteral("/nowhere/repo10"));
    EXPECT_FALSE(state.recentRepositories().contains(QStringLiteral("/nowhere/repo0")));
    EXPECT_EQ(stored(AppState::recentRepositoriesKey).toStringList(), state.recentRepositories());

    QSignalSpy changes(&state, &AppState::recentRepositoriesChanged);
    // The path is cleaned before it is compared: "/nowhere/./repo5/" becomes "/nowhere/repo5",
    // which is found in the list and moved to the front instead of being added a second time.
    state.rememberRecentRepository(QStringLiteral("/nowhere/./repo5/"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state.recentRepositories().size(), 10);
    EXPECT_EQ(state.recentRepositories().first(), QStringLiteral("/nowhere/repo5"));
    EXPECT_EQ(state.recentRepositories().count(QStringLiteral("/nowhere/repo5")), 1);

    state.forgetRecentRepository(QStringLiteral("/nowhere/other/../repo5"));
    EXPECT_FALSE(state.recentRepositories().contains(QStringLiteral("/nowhere/repo5")));
    state.forgetRecentRepository(QStringLiteral("/not/listed")); // still notifies and saves
    // One signal from remembering and two from forgetting, the last of which removed nothing.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(AppStateTest, LoadingTheRecentListReadsAtMostTenOnce) {
    // Twelve entries are stored and the first ten, repo0 to repo9, are taken in their stored
    // order.
    storeValue(AppState::recentRepositoriesKey, folders(12));
    state.loadRecentRepositories();
    EXPECT_EQ(state.recentRepositories(), folders(10));
    EXPECT_TRUE(state.hasLoadedRecentRepositories());
    // Changed behind the state's back: a second load that read the store again would return this
    // entry.
    storeValue(AppState::recentRepositoriesKey, QStringList{QStringLiteral("/changed")});
    state.loadRecentRepositories();
    EXPECT_EQ(state.recentRepositories(), folders(10));
    // Writes the ten entries in memory over the "/changed" put in the store above.
    state.saveRecentRepositories();
    EXPECT_EQ(stored(AppState::recentRepositoriesKey).toStringList().size(), 10);
}

TEST_F(AppStateTest, WithoutAStoredListTheLastRepositoryIsTheRecentList) {
    storeValue(AppState::lastRepositoryKey, QStringLiteral("/nowhere/last"));
    state.loadRecentRepositories();
    EXPECT_EQ(state.recentRepositories(), QStringList{QStringLiteral("/nowhere/last")});

    AppState fresh{std::optional<GitHubCLI>()};
    // Removes the last repository stored above, so the fallback cannot supply the result of the
    // second half.
    store().clear();
    storeValue(AppState::recentRepositoriesKey, QStringLiteral("/single/entry")); // a one-element list in INI
    fresh.loadRecentRepositories();
    EXPECT_EQ(fresh.recentRepositories(), QStringList{QStringLiteral("/single/entry")});
}

TEST_F(AppStateTest, ClearingTheMenuIsNotUndoneByALaterLoad) {
    storeValue(AppState::recentRepositoriesKey, folders(3));
    // Called before anything was loaded, with three entries in the store. The clear has to last in
    // both places: a later load must not bring the entries back, and the stored list must be empty
    // too.
    state.clearRecentRepositories();
    state.loadRecentRepositories();
    EXPECT_TRUE(state.recentRepositories().isEmpty());
    EXPECT_TRUE(stored(AppState::recentRepositoriesKey).toStringList().isEmpty());
}

TEST_F(AppStateTest, DisplayNamesTellRepositoriesOfTheSameNameApart) {
    state.rememberRecentRepository(QStringLiteral("/home/work/app"));
    state.rememberRecentRepository(QStringLiteral("/home/home/app"));
    state.rememberRecentRepository(QStringLiteral("/home/solo"));
    // Two listed folders are called "app", so each name gets its parent folder added: "app — work"
    // and "app — home". "solo" occurs once and stays short.
    EXPECT_EQ(state.displayName(QStringLiteral("/home/work/app")), QStringLiteral("app — work"));
    EXPECT_EQ(state.displayName(QStringLiteral("/home/home/app")), QStringLiteral("app — home"));
    EXPECT_EQ(state.displayName(QStringLiteral("/home/solo")), QStringLiteral("solo"));
}

TEST_F(AppStateTest, RestoringOpensTheLastRepositoryOnlyWhenItStillExists) {
    storeValue(AppState::lastRepositoryKey, QStringLiteral("/nowhere/vanished"));
    await(state.restoreLastRepository());
    // A vanished folder is passed over in silence: no repository, no message, and the stored path
    // stays as it was.
    EXPECT_EQ(state.repository(), nullptr);
    EXPECT_EQ(state.errorMessage(), std::nullopt);
    EXPECT_EQ(stored(AppState::lastRepositoryKey).toString(), QStringLiteral("/nowhere/vanished"));

    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    AppState later{std::optional<GitHubCLI>()};
    storeValue(AppState::lastRepositoryKey, repo.path());
    await(later.restoreLastRepository());
    ASSERT_NE(later.repository(), nullptr);
    EXPECT_EQ(later.repository()->url(), root(repo));
}

TEST_F(AppStateTest, SettersNotifyOnlyOnChange) {
    QSignalSpy topic(&state, &AppState::helpTopicChanged);
    // GettingStarted is the topic at the start, so this call changes nothing. Of the two calls
    // with Conflicts only the first does, which makes one signal.
    state.setHelpTopic(HelpTopic::GettingStarted);
    state.setHelpTopic(HelpTopic::Conflicts);
    state.setHelpTopic(HelpTopic::Conflicts);
    EXPECT_EQ(topic.count(), 1);
    QSignalSpy signIn(&state, &AppState::isShowingGitHubSignInChanged);
    state.setIsShowingGitHubSignIn(true);
    state.setIsShowingGitHubSignIn(true);
    EXPECT_EQ(signIn.count(), 1);
}

TEST_F(AppStateTest, OpeningAsksForTheHistoryBeforeTheWindowSwitches) {
    // The history's git runs while the window is built for the new model, not after.
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    bool loadingWhenSwitched = false;
    // The handler runs while the signal is being emitted, so it sees the model as it is at the
    // moment of the switch. After the await the history is loaded and the difference can no longer
    // be seen. An empty commit list shows that the load has not delivered yet.
    QObject::connect(&state, &AppState::repositoryChanged, &state, [&] {
        loadingWhenSwitched = state.repository() && state.repository()->isLoadingHistory() &&
                              state.repository()->commits().isEmpty();
    });
    await(state.openRepository(repo.path()));
    EXPECT_TRUE(loadingWhenSwitched);
    ASSERT_TRUE(state.repository());
    EXPECT_EQ(state.repository()->commits().size(), 1);
    EXPECT_FALSE(state.repository()->isLoadingHistory());
}

TEST_F(AppStateTest, APullRequestLoadRefusedForWantOfALoginAsksTheAccountAnew) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    FakeGh gh;
    // Answers runs of gh that match these words with the given output. The JSON describes one
    // active login, which the refresh below turns into signedIn("octocat").
    gh.reply(QStringLiteral("auth status"),
             R"({"hosts":{"github.com":[{"state":"success","active":true,"login":"octocat"}]}})");
    AppState withGh{GitHubCLI(gh.executable(), gh.directory())};
    GitHubAccountModel* account = withGh.gitHubAccount();
    await(account->refresh());
    ASSERT_EQ(account->status(), GitHubAccountModel::Status::signedIn(QStringLiteral("octocat")));
    await(withGh.openRepository(repo.path()));
    const std::shared_ptr<RepositoryModel> model = withGh.repository();

    // Lists the runs of gh's auth command so far. Comparing two such lists shows whether the
    // account was asked in between.
    auto statusQueries = [&] { return gh.runsOf({QStringLiteral("auth")}); };
    const auto queriesBefore = statusQueries();

    // A failure that is not about the login leaves the account alone.
    gh.clearReplies();
    // After the standard output come the exit code and the error text. Code 1 with this message is
    // an ordinary failure, unlike code 4 further down, which gh uses when a login is required.
    gh.reply(QStringLiteral("pr list"), "", 1, "could not resolve to a Repository\n");
    gh.reply(QStringLiteral("auth status"), R"({"hosts":{}})");
    await(model->loadPullRequests());
    // That nothing happens cannot be waited for, so the event loop gets a moment in which a query
    // started by mistake would show up.
    spinFor(100);
    EXPECT_EQ(statusQueries(), queriesBefore);

    // gh signed out outside the program.
    gh.clearReplies();
    gh.reply(QStringLiteral("pr list"), "", 4,
             "To get started with GitHub CLI, please run:  gh auth login\n"
             "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication "
             "token.\n");
    gh.reply(QStringLiteral("pr view"), "", 4,
             "To get started with GitHub CLI, please run:  gh auth login\n");
    gh.reply(QStringLiteral("auth status"), R"({"hosts":{}})");
    await(model->loadPullRequests());
    // The account is asked in the background, so its status may change only after the load has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return account->status() == GitHubAccountModel::Status::signedOut(); }));

    // The same for the detail of one pull request.
    gh.reply(QStringLiteral("auth status"),
             R"({"hosts":{"github.com":[{"state":"success","active":true,"login":"octocat"}]}})");
    // Signs the account in again first. Otherwise the signedOut left from the list's failure would
    // satisfy the last wait at once.
    await(account->refresh());
    gh.clearReplies();
    gh.reply(QStringLiteral("pr view"), "", 4,
             "To get started with GitHub CLI, please run:  gh auth login\n");
    gh.reply(QStringLiteral("auth status"), R"({"hosts":{}})");
    // Unlike the list, the detail passes its failure on to the caller as an exception. The account
    // must be asked all the same.
    EXPECT_THROW(await(model->loadPullRequestDetail(3)), GitError);
    EXPECT_TRUE(waitUntil([&] { return account->status() == GitHubAccountModel::Status::signedOut(); }));
}

TEST_F(AppStateTest, APullRequestLoadAnsweredWhileSignedOutAsksTheAccountAnew) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    FakeGh gh;
    gh.reply(QStringLiteral("auth status"), R"({"hosts":{}})");
    AppState withGh{GitHubCLI(gh.executable(), gh.directory())};
    GitHubAccountModel* account = withGh.gitHubAccount();
    await(account->refresh());
    ASSERT_EQ(account->status(), GitHubAccountModel::Status::signedOut());
    await(withGh.openRepository(repo.path()));
    const std::shared_ptr<RepositoryModel> model = withGh.repository();

    // gh signed in again outside the program: the list loads, so the footer must not stay signed out.
    gh.clearReplies();
    // An answer without an error contradicts the signed-out status, and that contradiction is what
    // makes the state ask the account. The empty list shows that success counts here, not the
    // presence of pull requests.
    gh.reply(QStringLiteral("pr list"), "[]");
    gh.reply(QStringLiteral("auth status"),
             R"({"hosts":{"github.com":[{"state":"success","active":true,"login":"octocat"}]}})");
    await(model->loadPullRequests());
    EXPECT_TRUE(waitUntil([&] {
        return account->status() == GitHubAccountModel::Status::signedIn(QStringLiteral("octocat"));
    }));

    // Signed in, a load that succeeds asks nothing more.
    const auto queriesBefore = gh.runsOf({QStringLiteral("auth")});
    await(model->loadPullRequests());
    spinFor(100);
    EXPECT_EQ(gh.runsOf({QStringLiteral("auth")}), queriesBefore);
}

TEST_F(AppStateTest, RestoringAdoptsTheHistoryLoadStartedAheadOfTheWindow) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.commitFile(QStringLiteral("a.txt"), "b", QStringLiteral("second"));
    TempRepo other;
    other.commitFile(QStringLiteral("b.txt"), "b", QStringLiteral("other"));
    storeValue(AppState::lastRepositoryKey, root(repo));

    {
        // The launch's load is the restored model's history load: git log runs once.
        GitTrace trace;
        // The order matters: the trace must exist before the load so that it counts its git log,
        // the load starts from the stored path before there is an AppState, and the state must be
        // given the load before it restores.
        HistoryLoadAhead ahead = AppState::startRestoringAhead();
        AppState restoring{std::optional<GitHubCLI>()};
        restoring.setLoadStartedAhead(std::move(ahead));
        await(restoring.restoreLastRepository());
        ASSERT_NE(restoring.repository(), nullptr);
        EXPECT_EQ(restoring.repository()->commits().size(), 2);
        EXPECT_EQ(restoring.repository()->commits().first().subject, QStringLiteral("second"));
        EXPECT_EQ(trace.count(QStringLiteral("log")), 1);
    }
    {
        // Another repository opened first: the launch's load is not taken for it.
        GitTrace trace;
        HistoryLoadAhead ahead = AppState::startRestoringAhead();
        AppState opening{std::optional<GitHubCLI>()};
        opening.setLoadStartedAhead(std::move(ahead));
        // The load handed over belongs to the stored repository. Taking it for this one would show
        // two commits instead of the single "other".
        await(opening.openRepository(other.path()));
        ASSERT_NE(opening.repository(), nullptr);
        ASSERT_EQ(opening.repository()->commits().size(), 1);
        EXPECT_EQ(opening.repository()->commits().first().subject, QStringLiteral("other"));
        // A later restore finds a repository open and starts nothing.
        await(opening.restoreLastRepository());
        EXPECT_EQ(opening.repository()->commits().first().subject, QStringLiteral("other"));
    }
}

TEST_F(AppStateTest, RestoringTakesTheLaunchLoadOnlyWhenItReadTheRepositoryAsItIsNow) {
    QTemporaryDir scratch(TestEnvironment::scratchRoot() + QStringLiteral("/restore-XXXXXX"));
    // Makes a repository with one empty commit, so the subject alone tells the histories apart and
    // no files are needed.
    const auto makeRepository = [&](const QString& folder, const QString& subject) {
        runGit(scratch.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                                QStringLiteral("main"), folder});
        runGit(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), subject});
    };
    // Made after the launch's git log has read the refs, before the restore.
    const std::function<void(const QString&)> replaceTheRepository = [&](const QString& folder) {
        // The path stays the same while the repository behind it becomes another one, so an equal
        // path is not enough to accept the launch's load.
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-moved")));
        makeRepository(folder, QStringLiteral("replacement"));
    };
    const std::function<void(const QString&)> commit = [&](const QString& folder) {
        runGit(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), QStringLiteral("newer")});
    };
    // The name also serves as the folder's name, so it must be unique and valid as one. The
    // subjects are listed newest first, as the model shows them.
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
        QStringList subjects;
    } cases[] = {{"another-repository", replaceTheRepository, {QStringLiteral("replacement")}},
                 {"a-commit", commit, {QStringLiteral("newer"), QStringLiteral("old")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = scratch.filePath(QString::fromLatin1(c.name));
        makeRepository(folder, QStringLiteral("old"));
        // Taken after the repository is made, because the canonical path of a missing folder is
        // empty.
        storeValue(AppState::lastRepositoryKey, QDir(folder).canonicalPath());
        GitTrace trace;
        // Must be in place before the launch's load starts, or git log could run past the file and
        // finish before the change is made.
        HeldRead log(folder, QStringLiteral(".mailmap"));
        ASSERT_TRUE(log.isMade());
        HistoryLoadAhead ahead = AppState::startRestoringAhead();
        ASSERT_TRUE(log.waitUntilHeld());
        c.change(folder);
        AppState restoring{std::optional<GitHubCLI>()};
        restoring.setLoadStartedAhead(std::move(ahead));
        // Starts the restore while the launch's git log is still held, so the state has to deal
        // with a load that is unfinished and already out of date. The release comes before the
        // await because a restore that waits for that load could not end otherwise.
        QCoro::Task<> restore = restoring.restoreLastRepository();
        log.release();
        await(std::move(restore));
        ASSERT_NE(restoring.repository(), nullptr);
        QStringList subjects;
        for (const Commit& commit : restoring.repository()->commits())
            subjects << commit.subject;
        EXPECT_EQ(subjects, c.subjects);
        EXPECT_EQ(trace.count(QStringLiteral("log")), 2); // the launch's, then the restore's own
    }
}

TEST_F(AppStateTest, ACommitMadeWhileTheOpeningLoadsShowsWithoutAnotherChange) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // The history's git log waits once it has read the refs, and the watch's setup waits at the
    // ignore rules: a commit made now comes before the watch can see anything.
    HeldRead log(repo.path(), QStringLiteral(".mailmap"));
    HeldRead rules(repo.path(), QStringLiteral(".gitignore"));
    ASSERT_TRUE(log.isMade() && rules.isMade());
    QCoro::Task<> opening = state.openRepository(repo.path());
    ASSERT_TRUE(log.waitUntilHeld());
    // Builds the commit from HEAD's own tree with commit-tree and update-ref. Neither reads the
    // two held files, so they cannot get stuck as other git commands might, and the work tree
    // stays untouched.
    const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
    const QString second = repo.git({QStringLiteral("commit-tree"), tree, QStringLiteral("-p"),
                                     QStringLiteral("HEAD"), QStringLiteral("-m"), QStringLiteral("second")})
                               .trimmed();
    // Moves the branch while the opening's git log, which has already read the old position, is
    // held. That log will therefore not contain the new commit.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), second});
    log.release();
    rules.release();
    await(std::move(opening));
    const auto model = state.repository();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->fileWatcher(), nullptr);
    // The commit may arrive with a further load after the opening has ended, so it is waited for
    // and not expected at once.
    EXPECT_TRUE(
        waitUntil([&] { return !model->commits().isEmpty() && model->commits().first().hash == second; }));
    EXPECT_EQ(model->localBranches().first().ref.name, QStringLiteral("main"));
}

TEST_F(AppStateTest, ChoosingWorkingCopyWhileOpeningRunsOneStatus) {
    // The window's selection change asks for the working copy that the opening is loading
    // already: one git status serves both.
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.write(QStringLiteral("a.txt"), "changed\n");
    GitTrace trace;
    // Filled in by the handler during the open and awaited afterwards. The optional is needed
    // because there is no task until the signal comes, and it also shows whether the handler ran.
    std::optional<QCoro::Task<>> selected;
    QObject::connect(&state, &AppState::repositoryChanged, &state, [&] {
        const auto model = state.repository();
        // The selection is set first because loadContentForSelection loads whatever is selected at
        // the time of the call.
        model->setSidebarSelection(SidebarSelection::workingCopy());
        selected = model->loadContentForSelection();
    });
    await(state.openRepository(repo.path()));
    ASSERT_TRUE(selected);
    await(std::move(*selected));
    EXPECT_EQ(state.repository()->workingCopy().size(), 1);
    EXPECT_EQ(trace.count(QStringLiteral("status")), 1);

    // After an operation has begun, a selection change loads anew.
    trace.clear();
    const auto model = state.repository();
    // Started but not awaited, so the selection changes below fall into the middle of the
    // operation.
    QCoro::Task<> staging = model->stageAll();
    // The working copy is selected already, so the test goes by way of the history to make a real
    // change of selection.
    model->setSidebarSelection(SidebarSelection::history());
    model->setSidebarSelection(SidebarSelection::workingCopy());
    await(model->loadContentForSelection());
    await(std::move(staging));
    EXPECT_EQ(trace.count(QStringLiteral("status")), 2);
    // A status read before the staging would list the file as unstaged, so this shows that the
    // list kept is the later one.
    EXPECT_EQ(model->workingCopy().first().area, WorkingCopyItem::Area::Staged);
}
