/*
 * Runs GitHubAccountModel against a fake gh program and checks the status, Git protocol and
 * notifications it derives from gh's JSON. A typical test sets a canned reply built with answer()
 * and entry(), awaits refresh(), then reads the model or its signal spies. Status and protocol
 * change through refresh(), while the sign-in phase is set directly. The plain tests at the end
 * cover static helpers and need no gh.
 */
#include "github/GitHubAccountModel.h"

#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using Status = GitHubAccountModel::Status;
using SignInPhase = GitHubAccountModel::SignInPhase;

// googletest finds this by argument-dependent lookup, which would not see it inside the unnamed
// namespace below.
void PrintTo(const Status& status, std::ostream* os) {
    *os << "Status(" << int(status.kind()) << ", \"" << status.login().toStdString() << "\", \""
        << status.message().toStdString() << "\")";
}

namespace {

// Canned replies are keyed by the start of gh's command line, so a reply set with this text
// answers the model's status query.
const QByteArray statusPrefix = "auth status --json hosts --hostname github.com";

// An answer in the shape `gh auth status --json hosts` prints.
QByteArray answer(const QByteArray& githubEntries, const QByteArray& otherHosts = {}) {
    // otherHosts goes in as it is, so it has to end with its own comma. Empty githubEntries give
    // an empty list for the host, not a missing one.
    return "{\"hosts\":{" + otherHosts + "\"github.com\":[" + githubEntries + "]}}\n";
}

QByteArray entry(const QByteArray& login, const QByteArray& state, bool active,
                 const QByteArray& extra = ",\"gitProtocol\":\"https\"") {
    // extra starts with its own comma and replaces the default, so an entry given an error text
    // has no gitProtocol.
    return "{\"state\":\"" + state + "\",\"active\":" + (active ? "true" : "false") +
           ",\"host\":\"github.com\",\"login\":\"" + login +
           "\",\"tokenSource\":\"keyring\",\"scopes\":\"gist, read:org, repo\"" + extra + "}";
}

class GitHubAccountModelTest : public ::testing::Test {
protected:
    // No query is made here: a test may set its replies before or after this call, as long as
    // refresh() comes last.
    std::unique_ptr<GitHubAccountModel> makeModel() {
        return std::make_unique<GitHubAccountModel>(GitHubCLI(gh.executable(), gh.directory()));
    }
    // googletest builds a fresh fixture for each test, so replies and recorded runs do not carry
    // over from one to the next.
    FakeGh gh;
};

} // namespace

TEST_F(GitHubAccountModelTest, StartsCheckingAndAsksGhForTheGitHubHost) {
    gh.reply(statusPrefix, answer(entry("octocat", "success", true)));
    auto model = makeModel();
    EXPECT_EQ(model->status(), Status::checking());
    EXPECT_EQ(model->signInPhase(), SignInPhase::idle());
    EXPECT_FALSE(model->gitProtocol());
    ASSERT_TRUE(model->cli());

    await(model->refresh());
    EXPECT_EQ(model->status(), Status::signedIn("octocat"));
    EXPECT_EQ(model->gitProtocol(), std::optional<QString>("https"));
    EXPECT_EQ(gh.runs(),
              (QList<QStringList>{{"auth", "status", "--json", "hosts", "--hostname", "github.com"}}));
}

TEST_F(GitHubAccountModelTest, StatusFollowsTheAnswer) {
    struct Case {
        const char* what;
        QByteArray output;
        int exitCode;
        Status expected;
    };
    const QByteArray errorText = ",\"error\":\"The token in keyring is invalid.\"";
    // Exit 1 still has its answer read; exit 2 means signed out even with a good one. The active
    // entry is chosen, or the first if none is active. The state must be exactly "success", so
    // "Success" is invalid, and an error beside "success" is ignored. A missing or null error
    // gives the standard text, while an empty one stays empty. An entry without login, state or
    // active rejects the whole answer, even when it belongs to another host and octocat's own
    // entry is good.
    const QList<Case> cases{
        {"exit 1 with a valid answer", answer(entry("octocat", "error", true, errorText)), 1,
         Status::invalid("octocat", "The token in keyring is invalid.")},
        {"exit 2", answer(entry("octocat", "success", true)), 2, Status::signedOut()},
        {"only another host", "{\"hosts\":{\"ghe.example.com\":[" + entry("me", "success", true) + "]}}", 0,
         Status::signedOut()},
        {"empty list for the host", answer(""), 0, Status::signedOut()},
        {"no hosts key", "{}", 0, Status::signedOut()},
        {"second entry active",
         answer(entry("first", "success", false) + "," + entry("second", "error", true)), 0,
         Status::invalid("second", "The saved credentials are no longer valid.")},
        {"no entry active", answer(entry("first", "success", false) + "," + entry("second", "error", false)),
         0, Status::signedIn("first")},
        {"success with an error", answer(entry("octocat", "success", true, errorText)), 0,
         Status::signedIn("octocat")},
        {"state in other case", answer(entry("octocat", "Success", true)), 0,
         Status::invalid("octocat", "The saved credentials are no longer valid.")},
        {"null error", answer(entry("octocat", "timeout", true, ",\"error\":null")), 1,
         Status::invalid("octocat", "The saved credentials are no longer valid.")},
        {"empty error", answer(entry("octocat", "error", true, ",\"error\":\"\"")), 1,
         Status::invalid("octocat", "")},
        {"another host's entry lacks login",
         answer(entry("octocat", "success", true),
                "\"ghe.example.com\":[{\"state\":\"success\",\"active\":true}],"),
         0, Status::signedOut()},
        {"entry lacks active", answer("{\"state\":\"success\",\"login\":\"octocat\"}"), 0,
         Status::signedOut()},
        {"entry lacks state", answer("{\"active\":true,\"login\":\"octocat\"}"), 0, Status::signedOut()},
        {"not JSON", "github.com\n  ✓ Logged in to github.com account octocat (keyring)\n", 0,
         Status::signedOut()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case keeps an earlier reply with the same prefix from answering.
        FakeGh fake;
        fake.reply(statusPrefix, c.output, c.exitCode);
        GitHubAccountModel model(GitHubCLI(fake.executable(), fake.directory()));
        await(model.refresh());
        EXPECT_EQ(model.status(), c.expected);
    }
}

TEST_F(GitHubAccountModelTest, ProtocolComesFromTheChosenEntryAndSurvivesSignedOut) {
    auto model = makeModel();
    gh.reply(statusPrefix, answer(entry("first", "success", false, ",\"gitProtocol\":\"https\"") + "," +
                                  entry("second", "success", true, ",\"gitProtocol\":\"ssh\"")));
    await(model->refresh());
    EXPECT_EQ(model->status(), Status::signedIn("second"));
    EXPECT_EQ(model->gitProtocol(), std::optional<QString>("ssh"));
    EXPECT_EQ(model->loginArguments(),
              (QStringList{"auth", "login", "--hostname", "github.com", "--git-protocol", "ssh"}));

    // Failed queries and answers without an entry leave the last chosen protocol in place.
    QSignalSpy protocolSpy(model.get(), &GitHubAccountModel::gitProtocolChanged);
    for (const auto& [output, code] :
         QList<std::pair<QByteArray, int>>{{"", 2}, {"garbage", 0}, {answer(""), 0}}) {
        gh.clearReplies();
        gh.reply(statusPrefix, output, code);
        await(model->refresh());
        EXPECT_EQ(model->status(), Status::signedOut());
        EXPECT_EQ(model->gitProtocol(), std::optional<QString>("ssh"));
    }
    // The spy was attached after the first refresh, so the change to ssh is not in its count.
    EXPECT_EQ(protocolSpy.count(), 0);

    // A chosen entry without a protocol sets it back to none; logins then use https.
    gh.clearReplies();
    gh.reply(statusPrefix, answer(entry("octocat", "success", true, ",\"gitProtocol\":null")));
    await(model->refresh());
    EXPECT_FALSE(model->gitProtocol());
    EXPECT_EQ(protocolSpy.count(), 1);
    // The four arguments skipped are auth, login, --hostname and github.com.
    EXPECT_EQ(model->loginArguments().mid(4), (QStringList{"--git-protocol", "https"}));
}

TEST_F(GitHubAccountModelTest, NotifiesOnlyOnRealChange) {
    gh.reply(statusPrefix, answer(entry("octocat", "success", true)));
    auto model = makeModel();
    QSignalSpy statusSpy(model.get(), &GitHubAccountModel::statusChanged);
    QSignalSpy protocolSpy(model.get(), &GitHubAccountModel::gitProtocolChanged);
    QSignalSpy phaseSpy(model.get(), &GitHubAccountModel::signInPhaseChanged);

    await(model->refresh());
    await(model->refresh());
    // The first refresh changes checking to signedIn and no protocol to https. The second brings
    // the same answer, and it must not pass through checking on its way, since that would add two
    // more signals.
    EXPECT_EQ(statusSpy.count(), 1);
    EXPECT_EQ(protocolSpy.count(), 1);
    EXPECT_EQ(model->property("status").value<Status>(), Status::signedIn("octocat"));

    model->setSignInPhase(SignInPhase::idle());
    EXPECT_EQ(phaseSpy.count(), 0);
    model->setSignInPhase(SignInPhase::failed("nope"));
    model->setSignInPhase(SignInPhase::failed("nope"));
    EXPECT_EQ(phaseSpy.count(), 1);
    model->setSignInPhase(SignInPhase::failed("other"));
    EXPECT_EQ(phaseSpy.count(), 2);
    // The two differ just in the URL, so comparing phases has to include it along with the code.
    EXPECT_NE(SignInPhase::waitingForAuthorization("ABCD-1234", QUrl("https://github.com/login/device")),
              SignInPhase::waitingForAuthorization("ABCD-1234", QUrl("https://github.com/login/other")));
}

TEST_F(GitHubAccountModelTest, WithoutGhTheStatusIsGhMissing) {
    // Without a GitHubCLI the status is ghMissing from construction on instead of checking, and
    // refresh() leaves it alone without a signal.
    GitHubAccountModel model{std::optional<GitHubCLI>()};
    EXPECT_FALSE(model.cli());
    EXPECT_EQ(model.status(), Status::ghMissing());
    QSignalSpy statusSpy(&model, &GitHubAccountModel::statusChanged);
    await(model.refresh());
    EXPECT_EQ(model.status(), Status::ghMissing());
    EXPECT_EQ(statusSpy.count(), 0);
}

TEST_F(GitHubAccountModelTest, GhThatCannotStartMeansSignedOut) {
    // Here a path is given but nothing is there to run. The launch failure ends inside refresh()
    // as signed out; it neither reaches await() nor counts as ghMissing.
    GitHubAccountModel model(GitHubCLI(gh.directory() + "/missing-gh", gh.directory()));
    await(model.refresh());
    EXPECT_EQ(model.status(), Status::signedOut());
}

TEST_F(GitHubAccountModelTest, SurvivesDestructionDuringRefresh) {
    gh.reply(statusPrefix, answer(entry("octocat", "success", true)));
    auto model = makeModel();
    // The task starts running at once, so the query is under way when the model goes. It still has
    // to finish, and the one recorded run shows that gh was asked.
    QCoro::Task<> task = model->refresh();
    model.reset();
    await(std::move(task));
    EXPECT_EQ(gh.runs().size(), 1);
}

TEST(GitHubAccountModel, RecognisesAuthenticationFailures) {
    // Phrases are found anywhere in the message and in other letter case, as "REQUIRES
    // AUTHENTICATION" shows. A refused SSH key does not count.
    const QList<std::pair<const char*, bool>> cases{
        {"remote: HTTP 401: Bad credentials (https://api.github.com/graphql)", true},
        {"gh: HTTP 401 (https://api.github.com/user)", true},
        {"Bad credentials", true},
        {"fatal: could not read Username for 'https://github.com': No such device", true},
        {"fatal: terminal prompts disabled", true},
        {"To get started with GitHub CLI, please run:  gh auth login", true},
        {"fatal: Authentication failed for 'https://github.com/a/b.git/'", true},
        {"fatal: could not read Username for 'https://github.com': terminal prompts disabled", true},
        {"This API operation REQUIRES AUTHENTICATION", true},
        {"You are not logged in to any GitHub hosts.", true},
        {"remote: Invalid username or password.", true},
        {"", false},
        {"git@github.com: Permission denied (publickey). No SSH key found.", false},
        {"error: failed to push some refs", false},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(GitHubAccountModel::isAuthenticationFailure(message), expected) << message;
}

TEST(GitHubAccountModel, PageAddresses) {
    EXPECT_EQ(GitHubAccountModel::deviceLoginURL(), QUrl("https://github.com/login/device"));
    EXPECT_EQ(GitHubAccountModel::newTokenURL().path(), "/settings/tokens/new");
    EXPECT_EQ(GitHubAccountModel::newTokenURL().host(), "github.com");
    // The text is compared exactly, so the order of the parameters and the unescaped colon and
    // commas matter.
    EXPECT_EQ(GitHubAccountModel::newTokenURL().query(), "scopes=repo,read:org,gist&description=Pindrel");
    EXPECT_TRUE(GitHubAccountModel::cliDownloadURL().isValid());
}
