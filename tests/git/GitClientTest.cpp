/*
 * Runs real git commands through GitClient and checks the command line, the decoding of output,
 * the error text, the child's environment and the detection of ref changes. Each test builds its
 * own repository or folder under the scratch area and compares the client's answer with a fixed
 * text or with what git must print there. Failures are read as messages through failureOf,
 * successes through await. The last test takes a snapshot of the ref files, makes one change at a
 * time and compares the new snapshot with the one before it.
 */
#include "git/GitClient.h"

#include "git/GitError.h"
#include "support/Await.h"
#include "support/Failures.h"
#include "support/GTestQt.h"
#include "support/ScopedVariable.h"
#include "support/TempRepo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

TEST(GitClient, PassesTheFolderWholeAfterTheFixedPrefix) {
    // Spaces and non-ASCII characters stay one argument; a trailing slash is dropped.
    const QString folder = TestEnvironment::scratchRoot() + QStringLiteral("/my repo \u00FC");
    // The folder must exist and be a repository before the client runs, since rev-parse
    // --show-toplevel fails outside a work tree.
    ASSERT_TRUE(QDir().mkpath(folder));
    runGit(folder, {QStringLiteral("init"), QStringLiteral("-q")});
    const GitClient client(folder + QStringLiteral("/"));

    // git prints the top level with symbolic links resolved, so the expected side is made
    // canonical too; a scratch folder reached through a link would otherwise differ.
    EXPECT_EQ(await(client.run({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")})).trimmed(),
              QDir(folder).canonicalPath());
    // Nothing on either stream: the sentence shows the whole command line, prefix included.
    EXPECT_EQ(
        failureOf(client.run({QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("no.such")})),
        QStringLiteral("git -C ") + folder +
            QStringLiteral(" -c core.quotepath=off -c color.ui=never --no-pager config --get no.such "
                           "failed with exit code 1."));
    // The same command now lists exit code 1 as a success, so the missing key gives an empty
    // string instead of an error. The set replaces the default, which is why 0 is named as well.
    EXPECT_EQ(await(client.run({QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("no.such")},
                               std::nullopt, {0, 1})),
              QString());
}

TEST(GitClient, ErrorMessageSurvivesTheTripBackFromThePool) {
    TempRepo repo;
    // The client is a temporary: the call must not need it once it has suspended.
    QCoro::Task<QString> task =
        GitClient(repo.path())
            .run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("nosuch")});
    // By now the temporary client has been destroyed, so the folder and arguments must live in the
    // task itself. The expected text has no line end, although git ends its message with one.
    EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("fatal: Needed a single revision"));
    // The folder is first looked at by git, through -C, so a missing one is reported in git's
    // words and not as a failure to launch.
    EXPECT_EQ(failureOf(GitClient(repo.path() + QStringLiteral("/missing")).run({QStringLiteral("status")})),
              QStringLiteral("fatal: cannot change to '") + repo.path() +
                  QStringLiteral("/missing': No such file or directory"));
}

TEST(GitClient, RunDataKeepsBytesRunDecodesWithReplacement) {
    TempRepo repo;
    const GitClient client(repo.path());
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop. An octal escape takes at most three digits, so \377c is the byte 0xFF followed by c;
    // with a, zero, b and the line end that makes six bytes.
    const QByteArray blob("a\0b\377c\n", 6);
    const QString hash =
        await(client.run({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")},
                         blob))
            .trimmed();
    // A SHA-1 object id is 40 hex digits. Stopping here keeps a failed write from showing up as a
    // confusing cat-file error below.
    ASSERT_EQ(hash.size(), 40);
    EXPECT_EQ(await(client.runData({QStringLiteral("cat-file"), QStringLiteral("blob"), hash})), blob);
    // Six bytes become six characters: the zero byte is valid text and stays, while 0xFF can't
    // occur in UTF-8 and turns into U+FFFD. Content that must survive unchanged therefore has to
    // be read with runData.
    EXPECT_EQ(await(client.run({QStringLiteral("cat-file"), QStringLiteral("blob"), hash})),
              QStringLiteral("a") + QChar(0) + QStringLiteral("b\uFFFDc\n"));
}

TEST(GitClient, ChildEnvironmentHasTheOverridesAndNoRepositoryVariables) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("file.txt"), "one\n", QStringLiteral("first"));
    TempRepo other;
    // Inherited, these would send every command to the other repository and index.
    ScopedVariable gitDir("GIT_DIR", QDir(other.path()).filePath(QStringLiteral(".git")).toUtf8());
    ScopedVariable workTree("GIT_WORK_TREE", other.path().toUtf8());
    ScopedVariable index("GIT_INDEX_FILE", (other.path() + QStringLiteral("/no-index")).toUtf8());
    ScopedVariable editor("GIT_EDITOR", "vi");
    const GitClient client(repo.path());

    EXPECT_EQ(
        await(client.run({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")})).trimmed(),
        QDir(repo.path()).canonicalPath() + QStringLiteral("/.git"));
    // An empty status shows that the repository's own index and work tree were used: with an index
    // file that doesn't exist, file.txt would be listed as deleted from the index.
    EXPECT_EQ(await(client.run({QStringLiteral("status"), QStringLiteral("--porcelain")})), QString());

    // A shell alias shows the environment git's own children get.
    const QStringList environment =
        await(client.run(
                  {QStringLiteral("-c"), QStringLiteral("alias.showenv=!env"), QStringLiteral("showenv")}))
            .split(QLatin1Char('\n'));
    // The inherited GIT_EDITOR=vi must be replaced, not kept. The program true exits at once with
    // success, so a git command that opens an editor carries on with the text as it is instead of
    // waiting for a person.
    for (const char* expected :
         {"GIT_OPTIONAL_LOCKS=0", "GIT_TERMINAL_PROMPT=0", "GIT_EDITOR=true", "GIT_SEQUENCE_EDITOR=true"})
        EXPECT_TRUE(environment.contains(QString::fromLatin1(expected))) << expected;
    // GIT_DIR is not looked for here; the --absolute-git-dir check above already shows which
    // repository was used.
    for (const QString& line : environment) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("GIT_WORK_TREE=")) ||
                     line.startsWith(QStringLiteral("GIT_INDEX_FILE=")))
            << line.toStdString();
    }
}

TEST(GitClient, TheRefFilesStateChangesWithEveryRefChangeAndOnlyThen) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repo.git({QStringLiteral("branch"), QStringLiteral("other")});
    // Gives back a step to run later. The arguments are captured by value because the list passed
    // in is gone by the time the step runs; the repository outlives the table and is captured by
    // reference.
    const auto git = [&](const QStringList& arguments) {
        return [&repo, arguments] { repo.git(arguments); };
    };
    // The steps run in this order on one repository and build on each other: the checkout needs
    // the branch made earlier, and dropping stash@{1} needs two stashes. Packing leaves each ref's
    // name and target alone and moves them between files, yet it must count as a change, since the
    // state follows the files.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a commit", [&] { repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second")); }},
        {"a new branch", git({QStringLiteral("branch"), QStringLiteral("topic")})},
        {"a checkout", git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("other")})},
        {"a tag", git({QStringLiteral("tag"), QStringLiteral("v1")})},
        {"refs packed", git({QStringLiteral("pack-refs"), QStringLiteral("--all")})},
        {"a stash",
         [&] {
             repo.write(QStringLiteral("a.txt"), "s\n");
             repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
             // A second stash makes the first one stash@{1}. Dropping that older entry leaves
             // refs/stash on the same commit and shortens its reflog, so a state built from ref
             // targets alone would miss it.
             repo.write(QStringLiteral("a.txt"), "t\n");
             repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
         }},
        {"an older stash dropped", git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"),
                                        QStringLiteral("stash@{1}")})},
    };
    const GitClient client(repo.path());
    RefFilesState before = client.noteRefFiles().refFiles;
    ASSERT_TRUE(before.isValid());
    // Two readings with nothing in between must match, or the checks for a change in the loop
    // would prove nothing.
    EXPECT_TRUE(client.noteRefFiles().refFiles.isUnchangedFrom(before));
    // Found without git, the same.
    EXPECT_TRUE(RefFilesState::readWorkTree(repo.path()).isUnchangedFrom(before));
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        const RefFilesState after = client.noteRefFiles().refFiles;
        EXPECT_FALSE(after.isUnchangedFrom(before));
        // Reading the history, the refs and the status changes nothing.
        await(client.run({QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("--decorate")}));
        await(client.run({QStringLiteral("status"), QStringLiteral("--porcelain")}));
        EXPECT_TRUE(client.noteRefFiles().refFiles.isUnchangedFrom(after));
        // The next step is compared with the state right before it, so each change has to be
        // noticed by itself and not through an earlier one.
        before = after;
    }

    // A linked work tree keeps its own HEAD and shares the refs: found without git, the same.
    const QString linked = TestEnvironment::scratchRoot() + QStringLiteral("/linked-work-tree");
    // git refuses to check out one branch in two work trees. The main one is on "other" since the
    // checkout step, which leaves "topic" free.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), linked,
              QStringLiteral("topic")});
    const RefFilesState linkedState = GitClient(linked).noteRefFiles().refFiles;
    ASSERT_TRUE(linkedState.isValid());
    EXPECT_TRUE(RefFilesState::readWorkTree(linked).isUnchangedFrom(linkedState));
    EXPECT_FALSE(linkedState.isUnchangedFrom(client.noteRefFiles().refFiles)); // another git folder
    // The linked work tree lies in the scratch root, outside the temporary repository's folder, so
    // it is removed through git, which also drops its entry in the repository.
    repo.git({QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"), linked});

    // Outside a repository there is nothing to compare.
    EXPECT_FALSE(GitClient(TestEnvironment::scratchRoot()).noteRefFiles().refFiles.isValid());
    EXPECT_FALSE(RefFilesState::readWorkTree(TestEnvironment::scratchRoot()).isValid());
}
