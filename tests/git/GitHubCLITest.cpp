/*
 * Checks how GitHubCLI finds gh, runs it, reports its failures and shares threads with git. Most
 * tests put a fake gh or /bin/sh in the place of the real program, so replies, exit codes and
 * received arguments are under the test's control. The last test starts more stalled gh runs than
 * git's pool has threads and requires a git command to finish meanwhile. It then cancels the runs
 * and waits for each coroutine to end, because they write to variables of the test.
 */
#include "git/GitHubCLI.h"

#include "git/GitClient.h"
#include "git/GitError.h"
#include "platform/CancellationToken.h"
#include "support/Await.h"
#include "support/Failures.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/ScopedVariable.h"
#include "support/ScriptedGh.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

TEST(GitHubCLI, FindsTheFirstExecutableFileOfTheCandidates) {
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/find-XXXXXX"));
    // Creates an empty file with just the given permissions and returns its full path. The content
    // doesn't matter, as the search never runs a candidate.
    const auto make = [&](const QString& name, QFileDevice::Permissions permissions) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.setPermissions(permissions);
        return file.fileName();
    };
    const QString missing = folder.filePath(QStringLiteral("missing"));
    const QString plain = make(QStringLiteral("plain"), QFile::ReadOwner | QFile::WriteOwner);
    const QString directory = folder.filePath(QStringLiteral("dir"));
    // A directory normally carries execute bits as well, so a check of the permissions alone would
    // accept it.
    QDir().mkpath(directory);
    const QString first = make(QStringLiteral("first"), QFile::ReadOwner | QFile::ExeOwner);
    const QString second = make(QStringLiteral("second"), QFile::ReadOwner | QFile::ExeOwner);
    const QString link = folder.filePath(QStringLiteral("link"));
    QFile::link(second, link);

    EXPECT_EQ(GitHubCLI::findExecutable({missing, plain, directory, first, second}), first);
    // The link is returned as it was given, not resolved to the file "second" behind it. Being
    // first among the usable candidates decides, so "first" loses here.
    EXPECT_EQ(GitHubCLI::findExecutable({missing, link, first}), link);
    EXPECT_EQ(GitHubCLI::findExecutable({missing, plain, directory}), std::nullopt);
    EXPECT_EQ(GitHubCLI::searchLocations(),
              (QStringList{QStringLiteral("/opt/homebrew/bin/gh"), QStringLiteral("/usr/local/bin/gh"),
                           QStringLiteral("/usr/bin/gh")}));
}

TEST(GitHubCLI, RunsWithoutPrefixAndPassesInput) {
    FakeGh gh;
    gh.reply(QStringLiteral("pr list"), "[{\"number\":1}]\n");
    // A temporary client: the run must not need it after suspending.
    QCoro::Task<QString> task = GitHubCLI(gh.executable(), gh.directory())
                                    .run({QStringLiteral("pr"), QStringLiteral("list"),
                                          QStringLiteral("--json"), QStringLiteral("number")},
                                         QByteArray("body text"));
    EXPECT_EQ(await(std::move(task)), QStringLiteral("[{\"number\":1}]\n"));
    // One call must start one process. The arguments are then compared whole, which rules out
    // added options such as the -C and -c prefix that git runs get.
    ASSERT_EQ(gh.runs().size(), 1);
    EXPECT_EQ(gh.runs().first(), (QStringList{QStringLiteral("pr"), QStringLiteral("list"),
                                              QStringLiteral("--json"), QStringLiteral("number")}));
    EXPECT_EQ(gh.standardInput(), QByteArray("body text"));
}

TEST(GitHubCLI, FailuresCarryGhsOwnText) {
    FakeGh gh;
    // The three replies cover the sources of a failure text: a message on the error stream, no
    // output at all, and output on the standard stream with exit code 1.
    gh.reply(QStringLiteral("pr view"), {}, 1,
             "HTTP 401: Bad credentials (https://api.github.com/graphql)\n");
    gh.reply(QStringLiteral("pr close"), {}, 2);
    gh.reply(QStringLiteral("auth status"), "not logged in\n", 1);
    const GitHubCLI cli(gh.executable(), gh.directory());
    // The message is gh's own line without its line end; the command and the exit code are not
    // added to it.
    EXPECT_EQ(failureOf(cli.run({QStringLiteral("pr"), QStringLiteral("view"), QStringLiteral("5")})),
              QStringLiteral("HTTP 401: Bad credentials (https://api.github.com/graphql)"));
    // With nothing printed, the sentence is built from the arguments and the exit code. It says
    // "gh" and not the path of the executable that was run.
    EXPECT_EQ(failureOf(cli.run({QStringLiteral("pr"), QStringLiteral("close"), QStringLiteral("5")})),
              QStringLiteral("gh pr close 5 failed with exit code 2."));
    // Exit code 1 is accepted for this call, so the output is returned unchanged, line end
    // included, instead of raising an error.
    EXPECT_EQ(await(cli.run({QStringLiteral("auth"), QStringLiteral("status")}, std::nullopt, {0, 1})),
              QStringLiteral("not logged in\n"));
    EXPECT_EQ(failureOf(GitHubCLI(gh.directory() + QStringLiteral("/nope/gh"), gh.directory()).run({})),
              QStringLiteral("Unable to launch gh: No such file or directory"));
}

TEST(GitHubCLI, ChildRunsInItsFolderWithTheGhEnvironment) {
    ScopedVariable dyld("DYLD_FRAMEWORK_PATH", QByteArray("/tmp"));
    ScopedVariable gitDir("GIT_DIR", QByteArray("/elsewhere/.git"));
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/gh-cwd-XXXXXX"));
    // The shell takes the place of gh: its first output line is the working folder, and the lines
    // after it are the environment that a real gh would see.
    const GitHubCLI cli(QStringLiteral("/bin/sh"), folder.path());
    const QStringList lines =
        await(cli.run({QStringLiteral("-c"), QStringLiteral("pwd; env")})).split(QLatin1Char('\n'));

    EXPECT_EQ(lines.value(0), QDir(folder.path()).canonicalPath());
    for (const char* expected : {"GH_PROMPT_DISABLED=1", "GH_NO_UPDATE_NOTIFIER=1", "GH_SPINNER_DISABLED=1",
                                 "NO_COLOR=1", "GIT_TERMINAL_PROMPT=0"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected;
    const auto path = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("PATH="));
    });
    // Must stop the test when PATH is absent, because the iterator is dereferenced next. Just the
    // start of the value is compared, since the rest comes from the machine the test runs on.
    ASSERT_NE(path, lines.end());
    EXPECT_TRUE(path->startsWith(QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:")))
        << path->toStdString();
    // Both names were set at the top of the test, so finding neither means they were removed on
    // the way to the child and weren't merely absent from the start.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("DYLD_")) || line.startsWith(QStringLiteral("GIT_DIR=")))
            << line.toStdString();
    }
}

TEST(GitHubCLI, HungRunsNeverKeepGitFromRunning) {
    // gh stalled on the network: more hung runs than the pool of git's runs has threads.
    ScriptedGh gh("while [ -d \"$dir\" ]; do sleep 0.05; done\n");
    const GitHubCLI cli(gh.executable(), gh.directory());
    // Eight more than the pool has threads: with 8 threads, 16 runs stall. If gh runs used that
    // pool, they would fill it and the git run below could not start.
    const int hung = blockingPool()->maxThreadCount() + 8;
    QList<std::shared_ptr<CancellationToken>> tokens;
    int ended = 0;
    // Has no captures and takes its values as parameters, because a coroutine copies its
    // parameters into its own frame while captures stay in the lambda object. The counter is
    // passed by pointer, so the test must not return while a run is still going.
    auto runHung = [](GitHubCLI cli, std::shared_ptr<CancellationToken> token, int* ended) -> QCoro::Task<> {
        const QStringList arguments{QStringLiteral("pr"), QStringLiteral("view")};
        const QSet<int> success{0};
        try {
            co_await cli.run(arguments, std::nullopt, success, token);
        } catch (const GitError&) {
        }
        // Reached after success and after a GitError alike, so a cancelled run counts as ended.
        ++*ended;
    };
    for (int i = 0; i < hung; ++i) {
        tokens.append(std::make_shared<CancellationToken>());
        runHung(cli, tokens.last(), &ended);
    }
    // Runs beyond the gh pool's thread count have to queue, so waiting for all of them to start
    // would never finish. With 16 runs and a pool of 4, the wait is for 4.
    const int running = std::min(hung, gitHubPool()->maxThreadCount());
    ASSERT_TRUE(waitUntil([&] { return gh.runs().size() >= running; }));

    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/starve-XXXXXX"));
    std::optional<QString> version;
    auto runGit = [](QString folder, std::optional<QString>* version) -> QCoro::Task<> {
        const QStringList arguments{QStringLiteral("version")};
        const QSet<int> success{0};
        *version = co_await GitClient(folder).run(arguments, std::nullopt, success);
    };
    runGit(folder.path(), &version);
    // This is the point of the test: git answers while the gh runs are still stalled. A failed
    // check does not leave the test, so the cancelling below still takes place.
    EXPECT_TRUE(waitUntil([&] { return version.has_value(); }));
    EXPECT_TRUE(version.value_or(QString()).startsWith(QStringLiteral("git version")));

    for (const auto& token : tokens)
        token->cancel();
    // Counts the queued runs too: a run cancelled before it got a thread must end like one that
    // was stopped midway.
    EXPECT_TRUE(waitUntil([&] { return ended == hung && version.has_value(); }, 30000));
}
