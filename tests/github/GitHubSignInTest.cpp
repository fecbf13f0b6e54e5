/*
 * Runs the account model through status queries, both kinds of sign-in and sign-out, with a gh
 * whose answers the test chooses wherever one takes part. Canned replies are keyed by the start of
 * the argument line, while tests that hinge on timing, standard input or signals supply shell
 * text. The model's coroutine is awaited, or held as a task while a second one starts, and then
 * the status, the phase and the recorded runs are compared. Replies have to be registered before
 * the call that needs them, and a held task is awaited before its test finishes.
 */
#include "git/GitError.h"
#include "github/GitHubAccountModel.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/ScriptedGh.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Status = GitHubAccountModel::Status;
using SignInPhase = GitHubAccountModel::SignInPhase;

namespace {

// Neither of the two status prefixes is the start of the other, because they part after "auth
// status". A reply for one form therefore cannot answer the other, and the fallback shows up in
// the runs.
const QByteArray jsonStatusPrefix = "auth status --json hosts --hostname github.com";
const QByteArray olderStatusPrefix = "auth status --hostname github.com";
// Used as error output with exit status 1. The usage text below the first line makes sure the
// refusal is recognised even when more output follows it.
const QByteArray refusedJson = "unknown flag: --json\n\nUsage:  gh auth status [flags]\n";

// What gh 2.23 writes to its error output for each state of the GitHub host.
const QByteArray signedInProse = "github.com\n"
                                 "  ✓ Logged in to github.com as octocat (/home/u/.config/gh/hosts.yml)\n"
                                 "  ✓ Git operations for github.com configured to use ssh protocol.\n"
                                 "  ✓ Token: gho_************************************\n";
// The last line supplies the expected message of the invalid status: the leading "- " goes, the
// full stop stays.
const QByteArray refusedProse =
    "github.com\n"
    "  X github.com: authentication failed\n"
    "  - The github.com token in /home/u/.config/gh/hosts.yml is no longer valid.\n";

// The browser login of a current gh: a code, then it waits for the newline and exits with 0.
// Both lines in one write, so the code and the address arrive together.
const QByteArray browserLogin = "case \"$*\" in auth\\ login*)\n"
                                "  printf '! One-time code (ABCD-1234) copied to clipboard\\nOpen "
                                "https://github.com/login/device?from=gh in your browser\\n'\n"
                                "  read line; echo \"read:$line\" >> \"$dir/stdin.log\"; exit 0;;\n"
                                "esac\n";

} // namespace

// Each case refreshes one model twice. The first refresh meets the refusal of --json and falls
// back; the second must give the same status without trying --json again.
TEST(GitHubOlderGh, StatusFallsBackToTheOlderFormAndRemembersIt) {
    struct Case {
        const char* what;
        QByteArray prose;
        int exitCode;
        QByteArray user; // `gh config get -h github.com user`; empty: no such key
        Status expected;
        // Empty means that the model must report no protocol at all, not a default one.
        std::optional<QString> protocol;
    };
    // Exit status 1 alone decides nothing here: with a configured user it means a refused token,
    // without one it means signed out. In the GH_TOKEN case the user key is missing, so the name
    // "hubot" can come from the prose alone.
    const QList<Case> cases{
        {"signed in", signedInProse, 0, "octocat\n", Status::signedIn("octocat"), "ssh"},
        {"signed in through GH_TOKEN, no configuration entry",
         "github.com\n  ✓ Logged in to github.com as hubot (GH_TOKEN)\n", 0, "", Status::signedIn("hubot"),
         std::nullopt},
        {"stored token refused", refusedProse, 1, "octocat\n",
         Status::invalid("octocat",
                         "The github.com token in /home/u/.config/gh/hosts.yml is no longer valid."),
         "ssh"},
        {"no account", "You are not logged into any GitHub hosts. Run gh auth login to authenticate.\n", 1,
         "", Status::signedOut(), std::nullopt},
        {"only another host", "Hostname \"github.com\" not found among authenticated GitHub hosts\n", 1, "",
         Status::signedOut(), std::nullopt},
    };
    // A fresh gh and model per case keep the remembered form and the recorded runs from leaking
    // into the next case, which the count of 1 below relies on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGh gh;
        gh.reply(jsonStatusPrefix, "", 1, refusedJson);
        gh.reply(olderStatusPrefix, "", c.exitCode, c.prose);
        // A missing key fails with a message instead of printing an empty line. A present one ends
        // in a newline, which must not become part of the login.
        gh.reply("config get -h github.com user", c.user, c.user.isEmpty() ? 1 : 0,
                 c.user.isEmpty() ? "could not find key \"user\"" : "");
        // Old gh prints its default protocol even for an account without one.
        gh.reply("config get -h github.com git_protocol", c.protocol ? "ssh\n" : "", c.protocol ? 0 : 1);
        GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
        await(model.refresh());
        EXPECT_EQ(model.status(), c.expected);
        EXPECT_EQ(model.gitProtocol(), c.protocol);

        await(model.refresh());
        EXPECT_EQ(model.status(), c.expected);
        // Each run adds 0 or 1, so the sum covers both refreshes: one from the first, none from
        // the second.
        int jsonRuns = 0;
        for (const QStringList& run : gh.runs())
            jsonRuns += run.contains("--json");
        EXPECT_EQ(jsonRuns, 1) << "the refused form is asked once per program run";
    }
}

// The script counts its runs in a file. A missing file counts as 0 and selects the slow answer;
// the new number is written before the sleep, so the file also signals that the slow query is
// under way.
TEST(GitHubAccountRefresh, OnlyTheNewestRefreshAssignsItsAnswer) {
    // The first query answers slowly that the account is signed in; the second, started after a
    // sign-out, answers at once that nobody is.
    ScriptedGh gh(
        "n=$(cat \"$dir/count\" 2>/dev/null || echo 0); echo $((n+1)) > \"$dir/count\"\n"
        "if [ \"$n\" = 0 ]; then sleep 1; echo "
        "'{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,\"login\":\"octocat\"}]}}';"
        " exit 0; fi\n"
        "echo '{\"hosts\":{}}'\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    // Kept as a task rather than awaited, so the two refreshes overlap.
    QCoro::Task<> slow = model.refresh();
    // Without this wait the second refresh could read the count first and get the slow answer
    // itself, which would swap the roles.
    ASSERT_TRUE(waitUntil([&] { return !gh.file("count").isEmpty(); }));
    await(model.refresh());
    EXPECT_EQ(model.status(), Status::signedOut());
    // The late "octocat" answer has now been handled, and the status checked below must not have
    // moved to it.
    await(std::move(slow));
    EXPECT_EQ(model.status(), Status::signedOut());
}

// The padded token must reach gh without its leading space and trailing newline, and no recorded
// argument list may contain it, since other processes can read a command line.
TEST(GitHubTokenSignIn, TheTrimmedTokenGoesOnStandardInputOnly) {
    FakeGh gh;
    gh.reply("auth login", "");
    gh.reply("auth setup-git", "");
    gh.reply(jsonStatusPrefix,
             "{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,\"login\":\"octocat\"}]}}");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    // Filled at each change signal, so that the order of the phases is checked as well as the
    // final one.
    QList<SignInPhase> phases;
    QObject::connect(&model, &GitHubAccountModel::signInPhaseChanged,
                     [&] { phases.append(model.signInPhase()); });

    // Passing true asks for Git to be configured, which adds the configuringGit phase and the
    // setup-git run expected below.
    await(model.signIn(" ghp_secret123\n", true));
    EXPECT_EQ(gh.standardInput(), "ghp_secret123");
    EXPECT_EQ(gh.runs().first(), (QStringList{"auth", "login", "--hostname", "github.com", "--git-protocol",
                                              "https", "--with-token"}));
    for (const QStringList& run : gh.runs())
        EXPECT_FALSE(run.join(' ').contains("secret"));
    EXPECT_EQ(phases, (QList<SignInPhase>{SignInPhase::starting(), SignInPhase::configuringGit(),
                                          SignInPhase::succeeded("octocat")}));
    EXPECT_EQ(gh.runs().at(1), (QStringList{"auth", "setup-git", "--hostname", "github.com"}));
}

// The login branch drains its input and succeeds at once; any other command takes 0.3 seconds,
// which leaves a window for the second refresh to start.
TEST(GitHubTokenSignIn, ASuccessNamesTheLoginWhenAnotherRefreshOvertakesItsOwn) {
    // The status query is slow; while the sign-in's own query runs, another refresh starts (the
    // settings window opening), so the sign-in's answer is not the one written.
    ScriptedGh gh("case \"$*\" in auth\\ login*) cat > /dev/null; exit 0;; esac\n"
                  "sleep 0.3\n"
                  "echo '{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,"
                  "\"login\":\"octocat\"}]}}'\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    QCoro::Task<> signIn = model.signIn("ghp_token", false);
    // The sign-in's own query must have started first, or the other refresh would not be the newer
    // one. ScriptedGh returns each run as one string, so filter works on it directly.
    ASSERT_TRUE(waitUntil([&] { return gh.runs().filter("auth status").size() == 1; }));
    QCoro::Task<> other = model.refresh();
    await(std::move(signIn));
    // The name has to come from the sign-in's own answer even though that answer is no longer the
    // one assigned to the status.
    EXPECT_EQ(model.signInPhase(), SignInPhase::succeeded("octocat"));
    await(std::move(other));
}

TEST(GitHubFinishSignIn, EndsWithoutGh) {
    // Without gh the status query writes its verdict at once; finishing must still end.
    for (const bool configureGit : {false, true}) {
        SCOPED_TRACE(configureGit ? "configuring Git" : "not configuring Git");
        // An empty optional is how the model is told that there is no gh.
        GitHubAccountModel model{std::optional<GitHubCLI>()};
        await(model.finishSignIn(configureGit));
        // With no status answer there is no login to name, so the phase succeeds with an empty
        // one.
        EXPECT_EQ(model.signInPhase(), SignInPhase::succeeded(QString()));
        EXPECT_EQ(model.status(), Status::ghMissing());
    }
}

// Covers a refusal at each of the two steps. The message is gh's error output without its final
// newline.
TEST(GitHubTokenSignIn, FailuresBecomeTheFailedPhase) {
    FakeGh gh;
    gh.reply("auth login", "", 1, "error validating token: HTTP 401: Bad credentials\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    await(model.signIn("bad", false));
    EXPECT_EQ(model.signInPhase(), SignInPhase::failed("error validating token: HTTP 401: Bad credentials"));

    // The same model is used again, so this also shows that a failed attempt does not block the
    // next.
    gh.clearReplies();
    gh.reply("auth login", "");
    gh.reply("auth setup-git", "", 1, "failed to set up git credential helper\n");
    gh.reply(jsonStatusPrefix, "{\"hosts\":{}}");
    // The login itself works this time and setup-git fails, so the message has to say that the
    // account is signed in and add the reason.
    await(model.signIn("good", true));
    EXPECT_EQ(model.signInPhase(),
              SignInPhase::failed(
                  "Signed in, but Git couldn’t be configured: failed to set up git credential helper"));
}

TEST(GitHubBrowserSignIn, TakesTheCodeAnswersOnceAndFinishes) {
    ScriptedGh gh(browserLogin + "echo '{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,"
                                 "\"login\":\"octocat\"}]}}'\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    QList<SignInPhase> phases;
    QObject::connect(&model, &GitHubAccountModel::signInPhaseChanged,
                     [&] { phases.append(model.signInPhase()); });
    QSignalSpy copies(&model, &GitHubAccountModel::oneTimeCodeNeedsCopying);

    await(model.signInWithBrowser(false));
    // The address is taken from gh's output together with its query, "?from=gh", rather than
    // replaced by the plain device address.
    EXPECT_EQ(phases, (QList<SignInPhase>{
                          SignInPhase::starting(),
                          SignInPhase::waitingForAuthorization(
                              "ABCD-1234", QUrl("https://github.com/login/device?from=gh")),
                          SignInPhase::succeeded("octocat"),
                      }));
    // The script logs what it read after "read:", so an immediate line end means that no text came
    // before the newline.
    EXPECT_EQ(gh.file("stdin.log"), "read:\n");
    EXPECT_TRUE(gh.runs().first().endsWith("--web --clipboard --skip-ssh-key"));
    EXPECT_EQ(copies.count(), 0) << "a current gh copies the code itself";
    EXPECT_FALSE(model.loginProcess());
}

// The first rule refuses any run with --clipboard, the second plays the older login, and the final
// exit 1 makes the status query fail. That failing query is why the success below carries an empty
// login.
TEST(GitHubBrowserSignIn, AnOlderGhGetsTheOlderFormAndTheProgramCopiesTheCode) {
    ScriptedGh gh("case \"$*\" in *--clipboard*) echo 'unknown flag: --clipboard' >&2; exit 1;; esac\n"
                  "case \"$*\" in auth\\ login*)\n"
                  "  echo '! First copy your one-time code: WXYZ-9876'\n"
                  "  echo 'Press Enter to open https://evil.example.com/login/device in your browser...'\n"
                  "  read line; exit 0;;\n"
                  "esac\n"
                  "exit 1\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    QSignalSpy copies(&model, &GitHubAccountModel::oneTimeCodeNeedsCopying);
    await(model.signInWithBrowser(false));

    EXPECT_EQ(gh.runs().at(0),
              "auth login --hostname github.com --git-protocol https --web --clipboard --skip-ssh-key");
    EXPECT_EQ(gh.runs().at(1), "auth login --hostname github.com --git-protocol https --web");
    // Has to stop the test on a mismatch, because the next line reads the first recorded signal.
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.first().first().toString(), "WXYZ-9876");
    EXPECT_EQ(model.signInPhase(), SignInPhase::succeeded(""));

    // The next attempt starts with the older form at once.
    await(model.signInWithBrowser(false));
    // Both attempts are counted: the first tried --clipboard once and was refused, the second did
    // not try it.
    EXPECT_EQ(gh.runs().filter("--clipboard").size(), 1);
}

TEST(GitHubBrowserSignIn, OnlyGitHubsOwnAddressIsTaken) {
    ScriptedGh gh("echo 'One-time code: QRST-1111'; echo 'Open https://github.com.evil.example/x'; read "
                  "line; exit 1\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    // Stays empty if the waiting phase is never reached, and the comparison below then fails.
    std::optional<QUrl> shown;
    QObject::connect(&model, &GitHubAccountModel::signInPhaseChanged, [&] {
        if (model.signInPhase().kind() == SignInPhase::Kind::WaitingForAuthorization)
            shown = model.signInPhase().url();
    });
    await(model.signInWithBrowser(false));
    EXPECT_EQ(shown, GitHubAccountModel::deviceLoginURL());
    EXPECT_EQ(model.signInPhase(), SignInPhase::failed("Open https://github.com.evil.example/x"))
        << "the failure is the last line that is neither the code nor the address prompt";
}

// The trap logs the signal and exits with 143, which is 128 plus 15 for SIGTERM. A shell runs a
// trap after its current foreground command, so the short sleeps keep the response quick.
TEST(GitHubBrowserSignIn, CancelEndsTheChildAndAStaleExitNeverJudgesANewAttempt) {
    ScriptedGh gh("trap 'echo terminated >> \"$dir/terms.log\"; exit 143' TERM\n"
                  "echo 'One-time code: ABCD-1234'\n"
                  "while :; do sleep 0.05; done\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    auto waiting = [&] { return model.signInPhase().kind() == SignInPhase::Kind::WaitingForAuthorization; };

    QCoro::Task<> first = model.signInWithBrowser(false);
    ASSERT_TRUE(waitUntil(waiting));
    // Holding the first child keeps its object alive. Its address cannot be reused by the second,
    // so comparing the two pointers is meaningful.
    const std::shared_ptr<StreamingProcess> firstChild = model.loginProcess();
    model.cancelSignIn();
    // The phase returns to idle within the cancel call, before the child's exit has been handled.
    EXPECT_EQ(model.signInPhase(), SignInPhase::idle());

    // A new attempt before the cancelled child's exit has been handled.
    QCoro::Task<> second = model.signInWithBrowser(false);
    const std::shared_ptr<StreamingProcess> secondChild = model.loginProcess();
    ASSERT_NE(firstChild, secondChild);
    // Lets the cancelled attempt handle its exit while the second is active, which is the moment
    // when it could wrongly clear the new child or set a failure.
    await(std::move(first));
    EXPECT_EQ(gh.file("terms.log"), "terminated\n");
    EXPECT_EQ(model.loginProcess(), secondChild) << "the stale exit leaves the new child in place";
    ASSERT_TRUE(waitUntil(waiting));
    EXPECT_EQ(model.signInPhase().code(), "ABCD-1234");

    model.cancelSignIn();
    await(std::move(second));
    EXPECT_EQ(model.signInPhase(), SignInPhase::idle());
    EXPECT_FALSE(model.loginProcess());
}

// The trimming must cover the tab and the no-break space as well as ordinary blanks. When just the
// code line and an "Open" prompt remain, nothing is worth reporting and a general sentence is
// used.
TEST(GitHubBrowserSignIn, FailureMessageIsTheLastMeaningfulLine) {
    EXPECT_EQ(GitHubAccountModel::loginFailureMessage("! One-time code (ABCD-1234) copied\n"
                                                      "Open this URL to continue\n\n"
                                                      " \t failed to authenticate \u00a0\n"),
              "failed to authenticate");
    EXPECT_EQ(GitHubAccountModel::loginFailureMessage("! One-time code (ABCD-1234) copied\nOpen this URL\n"),
              "Sign in didn’t complete.");
}

TEST(GitHubSignOut, FallsBackToTheOlderFormAndRefreshes) {
    FakeGh gh;
    gh.reply(jsonStatusPrefix,
             "{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,\"login\":\"octocat\"}]}}");
    // The shorter form below is also the start of this one, yet a run with --user has to get the
    // refusal for the fallback to happen.
    gh.reply("auth logout --hostname github.com --user", "", 1, "unknown flag: --user\n");
    gh.reply("auth logout --hostname github.com", "");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    // The model has to know the login first, since it is passed on as "--user octocat".
    await(model.refresh());
    ASSERT_EQ(model.status(), Status::signedIn("octocat"));
    // The status query must now answer differently, and clearing drops the logout replies too, so
    // they are registered again. The runs recorded so far are kept.
    gh.clearReplies();
    gh.reply("auth logout --hostname github.com --user", "", 1, "unknown flag: --user\n");
    gh.reply("auth logout --hostname github.com", "");
    gh.reply(jsonStatusPrefix, "{\"hosts\":{}}");
    await(model.signOut());
    EXPECT_EQ(model.status(), Status::signedOut());
    const QList<QStringList> runs = gh.runs();
    // The four runs are the first status query, the logout with --user, the logout without it, and
    // the status query of the closing refresh.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs.at(1), (QStringList{"auth", "logout", "--hostname", "github.com", "--user", "octocat"}));
    EXPECT_EQ(runs.at(2), (QStringList{"auth", "logout", "--hostname", "github.com"}));
}

// The error does not speak of an unknown flag, so the older form must not be tried. The reply
// matches both forms, and a second logout would raise the count of 2, which is one status query
// and one logout.
TEST(GitHubSignOut, ARefusalReachesTheCallerAndKeepsTheStatus) {
    FakeGh gh;
    gh.reply(jsonStatusPrefix,
             "{\"hosts\":{\"github.com\":[{\"state\":\"success\",\"active\":true,\"login\":\"octocat\"}]}}");
    gh.reply("auth logout", "", 1, "could not remove the token\n");
    GitHubAccountModel model(GitHubCLI(gh.executable(), gh.directory()));
    await(model.refresh());
    EXPECT_THROW(await(model.signOut()), GitError);
    EXPECT_EQ(model.status(), Status::signedIn("octocat"));
    EXPECT_EQ(gh.runs().size(), 2) << "no refresh after a refused sign-out";
}
