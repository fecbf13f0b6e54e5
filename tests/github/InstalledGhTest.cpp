/*
 * Runs the account and repository models against the gh installed on the machine and looks in its
 * output for complaints about flags, JSON fields or commands. RecordingGh wraps that gh in a shell
 * script and stores each run in numbered files, and the fixture points gh at an empty
 * configuration. Commands may fail for other reasons, so the recorded runs matter more than the
 * results.
 */
#include "git/GitError.h"
#include "github/GitHubAccountModel.h"
#include "model/RepositoryModel.h"
#include "support/Await.h"
#include "support/ScopedVariable.h"
#include "support/TempRepo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The installed gh, run offline with an empty configuration, must accept every flag and JSON
// field the program passes it, in the form the program picks for that gh's version.

namespace {

// The same path is written out in the wrapper script and in the skip message, so the three must
// change together.
const QString installedGh = QStringLiteral("/usr/bin/gh");

// Runs the installed gh and keeps each run's arguments and output, numbered in order.
class RecordingGh {
public:
    // The wrapper counts the args files already there, so the first run gets number 0 and the
    // second 1. This needs runs that do not overlap, as two at once could take the same number. It
    // then replays output and exit code, so the model sees what gh itself would give.
    RecordingGh()
        : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/recording-gh-XXXXXX")) {
        QFile file(executable());
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n"
                   "dir=\"$(dirname \"$0\")\"\n"
                   "n=$(ls \"$dir\" | grep -c '^args\\.')\n"
                   "printf '%s\\n' \"$*\" > \"$dir/args.$n\"\n"
                   "/usr/bin/gh \"$@\" > \"$dir/out.$n\" 2> \"$dir/err.$n\"\n"
                   "rc=$?\n"
                   "cat \"$dir/out.$n\"; cat \"$dir/err.$n\" >&2\n"
                   "exit $rc\n");
        // Linux refuses to execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString executable() const { return m_dir.filePath(QStringLiteral("gh")); }
    QString directory() const { return m_dir.path(); }

    struct Run {
        QString arguments;
        QString output;
    };
    QList<Run> runs() const {
        QList<Run> result;
        for (int n = 0; QFileInfo::exists(m_dir.filePath(QStringLiteral("args.%1").arg(n))); ++n)
            result.append({read(QStringLiteral("args.%1").arg(n)).trimmed(),
                           read(QStringLiteral("out.%1").arg(n)) + read(QStringLiteral("err.%1").arg(n))});
        return result;
    }

private:
    QString read(const QString& name) const {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_dir;
};

// Matches gh's own wording. A failure for want of an account, a network or a remote is not a
// refusal.
bool refused(const QString& output) {
    return output.contains(QLatin1String("unknown flag")) ||
           output.contains(QLatin1String("Unknown JSON field")) ||
           output.contains(QLatin1String("unknown command"));
}

// A refused run is only acceptable when the very next run is the older form of the same command.
void expectEveryRefusalRetriedInAnAcceptedForm(const QList<RecordingGh::Run>& runs) {
    ASSERT_FALSE(runs.isEmpty());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (!refused(runs[i].output))
            continue;
        SCOPED_TRACE(runs[i].arguments.toStdString());
        // Also guards the access to the next run; a refusal in the last run has no retry to look
        // at.
        ASSERT_LT(i + 1, runs.size()) << "refused and never retried: " << runs[i].output.toStdString();
        // The first two words, so "auth login --hostname github.com" gives "auth login".
        const QString command = runs[i].arguments.section(QLatin1Char(' '), 0, 1);
        EXPECT_TRUE(runs[i + 1].arguments.startsWith(command));
        EXPECT_FALSE(refused(runs[i + 1].output)) << runs[i + 1].output.toStdString();
    }
}

class InstalledGhTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(installedGh).isExecutable())
            GTEST_SKIP() << "gh is not installed at /usr/bin/gh (scripts/setup installs Debian's)";
    }
    // Declared before configDir, which reads this path when it is constructed; members are built
    // in this order, before SetUp runs.
    QTemporaryDir config{TestEnvironment::scratchRoot() + QStringLiteral("/gh-config-XXXXXX")};
    ScopedVariable configDir{"GH_CONFIG_DIR", config.path().toUtf8()};
    // Exits at once without opening anything, so a browser sign-in cannot start a real browser.
    ScopedVariable noBrowser{"BROWSER", QByteArray("/bin/false")};
    RecordingGh gh;
};

} // namespace

TEST_F(InstalledGhTest, AccountCommandsUseFormsItAccepts) {
    GitHubAccountModel account(GitHubCLI(gh.executable(), gh.directory()));
    await(account.refresh());
    EXPECT_EQ(account.status(), GitHubAccountModel::Status::signedOut());

    await(account.signIn(QStringLiteral("not-a-token"), false));
    EXPECT_EQ(account.signInPhase().kind(), GitHubAccountModel::SignInPhase::Kind::Failed);
    await(account.signInWithBrowser(false));
    EXPECT_EQ(account.signInPhase().kind(), GitHubAccountModel::SignInPhase::Kind::Failed);
    // Success and failure are both accepted here, provided that a failure is not a refusal.
    try {
        await(account.configureGitCredentialHelper());
    } catch (const GitError& error) {
        EXPECT_FALSE(refused(error.message())) << error.message().toStdString();
    }
    expectEveryRefusalRetriedInAnAcceptedForm(gh.runs());
}

TEST_F(InstalledGhTest, PullRequestCommandsUseFlagsAndFieldsItAccepts) {
    // With a token in the environment gh checks flags and JSON fields before it finds that the
    // repository has no GitHub remote.
    ScopedVariable token("GH_TOKEN", QByteArray("offline-test-token"));
    TempRepo repo;
    repo.commit(QStringLiteral("first"));
    auto shared = std::make_shared<RepositoryModel>(repo.path(), gh.executable());
    RepositoryModel& model = *shared;
    await(model.loadPullRequests());
    ASSERT_TRUE(model.pullRequestError());
    try {
        await(model.loadPullRequestDetail(1));
    } catch (const GitError&) {
    }
    await(model.closePullRequest(1));
    await(model.mergePullRequest(1, PullRequestMergeMethod::Squash, true));
    await(model.checkoutPullRequest(1));
    await(model.commentOnPullRequest(1, QStringLiteral("hello")));
    try {
        await(model.gitHub()->pullRequestDiff(1));
    } catch (const GitError&) {
    }

    const QList<RecordingGh::Run> runs = gh.runs();
    // Guards the loop below against passing because too few of the 7 operations reached gh. Unlike
    // the account test, no refusal is accepted here, not even one that is retried.
    ASSERT_GE(runs.size(), 6);
    for (const RecordingGh::Run& run : runs)
        EXPECT_FALSE(refused(run.output)) << run.arguments.toStdString() << ": " << run.output.toStdString();
}
