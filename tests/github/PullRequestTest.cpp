/*
 * Checks how gh's JSON for pull requests becomes records, and the rules those records follow for
 * names, check outcomes and raw values. listEntry and detailDocument build valid documents; a
 * decoding test typically edits a copy, turns it into text and hands it to decodePullRequestList
 * or decodePullRequestDetail. A bad document must throw a GitError that names the fault, which
 * expectDecodeFailure verifies. The two base documents have to stay valid, because a rejection
 * case relies on its own edit being the one fault.
 */
#include "github/PullRequest.h"

#include "git/GitError.h"
#include "support/GTestQt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Expected times are given in UTC. QDateTime compares instants, so an input with an offset matches
// once the offset is taken off: 10:00 at +02:00 equals 08:00 here.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One list entry as `gh pr list --json` prints it, plus a key the program does not read.
QJsonObject listEntry() {
    // The second label leaves out its color, which is optional; a label without a name is refused.
    // detailDocument starts from this entry, so a change here reaches the detail tests too.
    return QJsonObject{
        {"number", 42},
        {"title", "Add the thing"},
        {"state", "OPEN"},
        {"isDraft", false},
        {"author", QJsonObject{{"login", "octocat"}, {"name", "The Octocat"}, {"is_bot", false}}},
        {"headRefName", "feature/thing"},
        {"baseRefName", "main"},
        {"createdAt", "2024-03-01T09:15:00Z"},
        {"updatedAt", "2024-03-02T10:00:00+02:00"},
        {"url", "https://github.com/acme/widgets/pull/42"},
        {"labels", QJsonArray{QJsonObject{{"name", "bug"}, {"color", "d73a4a"}, {"id", "LA_1"}},
                              QJsonObject{{"name", "help wanted"}}}},
        {"reviewDecision", "APPROVED"},
        {"mergeStateStatus", "CLEAN"},
    };
}

// QJsonDocument holds an array or an object, so a value that is neither would come out as an empty
// object. toJson indents by default and writes a space after the colon, which IntegersAreExact
// relies on when it edits the text.
QString text(const QJsonValue& value) {
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                             : QJsonDocument(value.toObject()).toJson());
}

QJsonObject detailDocument() {
    QJsonObject o = listEntry();
    o.remove("updatedAt");
    o["body"] = "Fixes **everything**.";
    o["mergeable"] = "MERGEABLE";
    // These totals agree with the files below: 10 + 2 = 12 added, 1 + 2 = 3 deleted, 2 files.
    o["additions"] = 12;
    o["deletions"] = 3;
    o["changedFiles"] = 2;
    o["comments"] = QJsonArray{QJsonObject{{"author", QJsonValue::Null},
                                           {"body", "Looks good"},
                                           {"createdAt", "2024-03-01T10:00:00.250Z"},
                                           {"reactionGroups", QJsonArray{}}}};
    // The second review is still pending, so it has no submission time; null is accepted there,
    // while a malformed date is refused.
    o["reviews"] = QJsonArray{QJsonObject{{"author", QJsonObject{{"login", "hubot"}}},
                                          {"body", ""},
                                          {"state", "APPROVED"},
                                          {"submittedAt", "2024-03-01T11:00:00Z"}},
                              QJsonObject{{"author", QJsonObject{{"login", "hubot"}}},
                                          {"body", "wip"},
                                          {"state", "PENDING"},
                                          {"submittedAt", QJsonValue::Null}}};
    o["files"] = QJsonArray{QJsonObject{{"path", "src/a.cpp"}, {"additions", 10}, {"deletions", 1}},
                            QJsonObject{{"path", "README.md"}, {"additions", 2}, {"deletions", 2}}};
    // The second commit has neither a date nor authors, since both are optional. The first has an
    // offset of -05:00, so 08:00 becomes 13:00 in UTC.
    o["commits"] = QJsonArray{
        QJsonObject{
            {"oid", "0123456789abcdef0123456789abcdef01234567"},
            {"messageHeadline", "Add the thing"},
            {"committedDate", "2024-03-01T08:00:00-05:00"},
            {"authors", QJsonArray{QJsonObject{{"login", "octocat"}, {"name", "Mona"}, {"email", "m@x"}}}}},
        QJsonObject{{"oid", "fedcba9876543210fedcba9876543210fedcba98"}, {"messageHeadline", "Fix"}}};
    // The two kinds of check fill different fields: a CheckRun has a name, status and conclusion,
    // a StatusContext a context and state. For this reason a Check's fields are optional.
    o["statusCheckRollup"] = QJsonArray{
        QJsonObject{{"__typename", "CheckRun"},
                    {"name", "build"},
                    {"workflowName", "CI"},
                    {"status", "COMPLETED"},
                    {"conclusion", "SUCCESS"}},
        QJsonObject{{"__typename", "StatusContext"}, {"context", "ci/lint"}, {"state", "PENDING"}}};
    return o;
}

// The decode fails with the gh prefix and a reason naming the offending place.
void expectDecodeFailure(const std::function<void()>& decode, const QString& reasonPart) {
    // Another type of exception is not caught here, so it reaches GoogleTest and fails the test
    // there. ADD_FAILURE records a failure without throwing, so it does not end up in the catch.
    try {
        decode();
        ADD_FAILURE() << "decoding succeeded; expected a failure about " << reasonPart.toStdString();
    } catch (const GitError& error) {
        EXPECT_TRUE(error.message().startsWith("Unexpected response from gh: "))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(reasonPart)) << error.message().toStdString();
    }
}

} // namespace

TEST(PullRequestDecoding, ReadsListEntriesIgnoringUnknownKeys) {
    QJsonObject second = listEntry();
    second["number"] = 7;
    second["isDraft"] = true;
    second["author"] = QJsonValue::Null;
    second["labels"] = QJsonArray{};
    second["reviewDecision"] = "";
    const QList<PullRequest> list = decodePullRequestList(text(QJsonArray{listEntry(), second}));

    ASSERT_EQ(list.size(), 2);
    const PullRequest& pr = list[0];
    EXPECT_EQ(pr.number, 42);
    EXPECT_EQ(pr.title, "Add the thing");
    EXPECT_EQ(pr.state, "OPEN");
    EXPECT_FALSE(pr.isDraft);
    ASSERT_TRUE(pr.author);
    EXPECT_EQ(pr.author->login, std::optional<QString>("octocat"));
    EXPECT_EQ(pr.author->name, std::optional<QString>("The Octocat"));
    EXPECT_EQ(pr.headRefName, "feature/thing");
    EXPECT_EQ(pr.baseRefName, "main");
    EXPECT_EQ(pr.createdAt, utc(2024, 3, 1, 9, 15, 0));
    EXPECT_EQ(pr.updatedAt, utc(2024, 3, 2, 8, 0, 0));
    EXPECT_EQ(pr.url, QUrl("https://github.com/acme/widgets/pull/42"));
    EXPECT_EQ(pr.labels, (QList<GitHubLabel>{{"bug", "d73a4a"}, {"help wanted", std::nullopt}}));
    EXPECT_EQ(pr.reviewDecision, std::optional<QString>("APPROVED"));

    EXPECT_EQ(list[1].number, 7);
    EXPECT_TRUE(list[1].isDraft);
    EXPECT_FALSE(list[1].author);
    EXPECT_TRUE(list[1].labels.isEmpty());
    EXPECT_EQ(list[1].reviewDecision, std::optional<QString>(""));

    EXPECT_TRUE(decodePullRequestList("[]").isEmpty());
}

// Null and a missing key both mean no decision. A value of another type is not treated that way:
// false is refused in RejectsEntriesThatBreakTheRules.
TEST(PullRequestDecoding, ReviewDecisionNullOrMissingIsNone) {
    QJsonObject withNull = listEntry();
    withNull["reviewDecision"] = QJsonValue::Null;
    QJsonObject without = listEntry();
    without.remove("reviewDecision");
    const auto list = decodePullRequestList(text(QJsonArray{withNull, without}));
    EXPECT_FALSE(list[0].reviewDecision);
    EXPECT_FALSE(list[1].reviewDecision);
}

TEST(PullRequestDecoding, EqualEntriesCompareAndHashAlike) {
    // The same instant written in two zones is the same record.
    QJsonObject shifted = listEntry();
    shifted["createdAt"] = "2024-03-01T11:15:00+02:00";
    const auto a = decodePullRequestList(text(QJsonArray{listEntry()}));
    const auto b = decodePullRequestList(text(QJsonArray{shifted}));
    // 11:15 at +02:00 is 09:15 in UTC, so the records are equal. Equal records must also hash
    // alike, or a lookup in a QHash or QSet would miss one of them.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a[0]), qHash(b[0]));

    QJsonObject relabelled = listEntry();
    relabelled["labels"] = QJsonArray{QJsonObject{{"name", "bug"}}};
    EXPECT_NE(a, decodePullRequestList(text(QJsonArray{relabelled})));
}

// Used for list and detail documents alike. The edit breaks one thing in a fresh copy of a valid
// document, and reasonPart is a piece of the message that must result.
struct BadListCase {
    const char* what;
    std::function<void(QJsonObject&)> edit;
    // For a list this is appended to an opening quote and [1]. so it begins with the bare key, and
    // the number cases end up as "[1].number" is not an integer. For a detail it brings its own
    // opening quote.
    const char* reasonPart;
};

TEST(PullRequestDecoding, RejectsEntriesThatBreakTheRules) {
    // Required keys must be present, non-null and of the right type; numbers must be whole and fit
    // 64 bits. 1e19 is whole but above the largest qint64, about 9.22e18.
    const QList<BadListCase> cases{
        {"labels missing", [](QJsonObject& o) { o.remove("labels"); }, "labels"},
        {"labels null", [](QJsonObject& o) { o["labels"] = QJsonValue::Null; }, "labels"},
        {"title null", [](QJsonObject& o) { o["title"] = QJsonValue::Null; }, "title"},
        {"number 1.5", [](QJsonObject& o) { o["number"] = 1.5; }, "number\" is not an integer"},
        {"number as text", [](QJsonObject& o) { o["number"] = "42"; }, "number\" is not an integer"},
        {"number too large", [](QJsonObject& o) { o["number"] = 1e19; }, "number\" is not an integer"},
        {"isDraft as text", [](QJsonObject& o) { o["isDraft"] = "false"; }, "isDraft\" is not a boolean"},
        {"author not an object", [](QJsonObject& o) { o["author"] = "octocat"; },
         "author\" is not an object"},
        {"author login mistyped",
         [](QJsonObject& o) {
             o["author"] = QJsonObject{{"login", 5}};
         },
         "author.login\" is not a string"},
        {"label without name",
         [](QJsonObject& o) {
             o["labels"] = QJsonArray{QJsonObject{{"color", "fff"}}};
         },
         "labels[0].name"},
        {"reviewDecision mistyped", [](QJsonObject& o) { o["reviewDecision"] = false; }, "reviewDecision"},
        {"date without zone", [](QJsonObject& o) { o["createdAt"] = "2024-03-01T09:15:00"; }, "createdAt"},
        {"url not a URL", [](QJsonObject& o) { o["url"] = "http://exa mple.com/"; }, "url\" is not a URL"},
        {"url empty", [](QJsonObject& o) { o["url"] = ""; }, "url\" is not a URL"},
    };
    for (const BadListCase& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject entry = listEntry();
        c.edit(entry);
        // The fault is in the second entry: nothing of the first survives either.
        expectDecodeFailure(
            [&] {
                decodePullRequestList(text(QJsonArray{listEntry(), entry}));
            },
            QStringLiteral("\"[1].") + c.reasonPart);
    }
}

// Text that does not parse, a document of the wrong kind and a list item that is not an object
// have different reasons. For an item the message gives its index, here [0].
TEST(PullRequestDecoding, RejectsDocumentsOfTheWrongShape) {
    expectDecodeFailure([] { decodePullRequestList("{\"number\": 1}"); }, "not a list");
    expectDecodeFailure([] { decodePullRequestList("[1]"); }, "\"[0]\" is not an object");
    expectDecodeFailure([] { decodePullRequestList("[{"); }, "not valid JSON");
    expectDecodeFailure([] { decodePullRequestList(""); }, "not valid JSON");
    expectDecodeFailure([] { decodePullRequestDetail("[]"); }, "is not an object");
}

TEST(PullRequestDecoding, DatesNeedDateTimeAndZone) {
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // The date, the time with seconds and a zone are all required, and the day and hour must
    // exist: February 30 and hour 24 are refused. Lower case t and z are accepted. Digits past the
    // milliseconds are cut, so .123456 gives 123 ms. An offset is subtracted: 09:15 at -07:30 is
    // 09:15 + 7:30 = 16:45 in UTC.
    const QList<Case> cases{
        {"2024-03-01T09:15:00Z", utc(2024, 3, 1, 9, 15, 0)},
        {"2024-03-01T09:15:00.123Z", utc(2024, 3, 1, 9, 15, 0, 123)},
        {"2024-03-01T09:15:00.123456Z", utc(2024, 3, 1, 9, 15, 0, 123)},
        {"2024-03-01T09:15:00-07:30", utc(2024, 3, 1, 16, 45, 0)},
        {"2024-03-01t09:15:00z", utc(2024, 3, 1, 9, 15, 0)},
        {"2024-12-31T23:59:59+01:00", utc(2024, 12, 31, 22, 59, 59)},
        {"2024-03-01", std::nullopt},
        {"2024-03-01T09:15:00", std::nullopt},
        {"2024-03-01T09:15Z", std::nullopt},
        {"2024-03-01 09:15:00Z", std::nullopt},
        {"2024-13-01T09:15:00Z", std::nullopt},
        {"2024-02-30T09:15:00Z", std::nullopt},
        {"2024-03-01T25:00:00Z", std::nullopt},
        {"2024-03-01T24:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QJsonObject entry = listEntry();
        entry["updatedAt"] = c.text;
        const QString document = text(QJsonArray{entry});
        if (c.expected) {
            EXPECT_EQ(decodePullRequestList(document).at(0).updatedAt, *c.expected);
        } else {
            expectDecodeFailure([&] { decodePullRequestList(document); }, "updatedAt");
        }
    }
    // A date given as a number is not a date either.
    QJsonObject entry = listEntry();
    // Read as Unix seconds this would be 2024-03-01T09:15:00Z, the same instant as in the base
    // entry, so the type alone is the reason for the refusal.
    entry["createdAt"] = 1709284500;
    expectDecodeFailure([&] { decodePullRequestList(text(QJsonArray{entry})); }, "createdAt");
}

TEST(PullRequestDecoding, IntegersAreExact) {
    QJsonObject entry = listEntry();
    entry["number"] = 1e2; // a whole number written as a double still counts
    EXPECT_EQ(decodePullRequestList(text(QJsonArray{entry})).at(0).number, 100);
    // This is 2^53 + 1, which a double cannot hold: it would round to 9007199254740992. Written
    // out as text, the digits reach the decoder as they are. The entry also leaves out author and
    // reviewDecision, which are optional.
    const auto big = decodePullRequestList(R"([{"number": 9007199254740993, "title": "t", "state": "OPEN",
        "isDraft": false, "headRefName": "h", "baseRefName": "b", "createdAt": "2024-03-01T09:15:00Z",
        "updatedAt": "2024-03-01T09:15:00Z", "url": "https://github.com/a/b/pull/1", "labels": []}])");
    EXPECT_EQ(big.at(0).number, Q_INT64_C(9007199254740993));

    // The ends of the 64-bit range are read exactly; one past the top does not fit.
    QJsonObject detail = detailDocument();
    detail["additions"] = QJsonValue(std::numeric_limits<qint64>::max());
    detail["deletions"] = QJsonValue(std::numeric_limits<qint64>::min());
    const PullRequestDetail extremes = decodePullRequestDetail(text(detail));
    EXPECT_EQ(extremes.additions, std::numeric_limits<qint64>::max());
    EXPECT_EQ(extremes.deletions, std::numeric_limits<qint64>::min());
    // 2^63 does not fit a qint64, so the number is put into the text. The pattern depends on the
    // spacing of toJson, and it matches the total alone, because the files have 10 and 2
    // additions. If it ever stopped matching, the decode would succeed and the helper would report
    // that.
    QString tooBig = text(detailDocument());
    tooBig.replace("\"additions\": 12", "\"additions\": 9223372036854775808");
    expectDecodeFailure([&] { decodePullRequestDetail(tooBig); }, "\"additions\" is not an integer");
}

TEST(PullRequestDetailDecoding, ReadsTheWholeDocument) {
    const PullRequestDetail d = decodePullRequestDetail(text(detailDocument()));
    EXPECT_EQ(d.number, 42);
    EXPECT_EQ(d.body, "Fixes **everything**.");
    EXPECT_EQ(d.mergeable, std::optional<QString>("MERGEABLE"));
    EXPECT_EQ(d.additions, 12);
    EXPECT_EQ(d.deletions, 3);
    EXPECT_EQ(d.changedFiles, 2);
    EXPECT_EQ(d.labels.size(), 2);

    ASSERT_EQ(d.comments.size(), 1);
    EXPECT_FALSE(d.comments[0].author);
    EXPECT_EQ(d.comments[0].createdAt, utc(2024, 3, 1, 10, 0, 0, 250));

    ASSERT_EQ(d.reviews.size(), 2);
    EXPECT_EQ(d.reviews[0].submittedAt, std::optional(utc(2024, 3, 1, 11, 0, 0)));
    EXPECT_EQ(d.reviews[0].body, "");
    EXPECT_FALSE(d.reviews[1].submittedAt);
    EXPECT_EQ(d.reviews[1].state, "PENDING");

    EXPECT_EQ(d.files, (QList<PullRequestDetail::File>{{"src/a.cpp", 10, 1}, {"README.md", 2, 2}}));

    ASSERT_EQ(d.commits.size(), 2);
    EXPECT_EQ(d.commits[0].committedDate, std::optional(utc(2024, 3, 1, 13, 0, 0)));
    EXPECT_EQ(d.commits[0].authors, std::optional(QList<GitHubUser>{{"octocat", "Mona"}}));
    EXPECT_FALSE(d.commits[1].committedDate);
    // Missing authors stay absent and do not become an empty list.
    EXPECT_FALSE(d.commits[1].authors);

    ASSERT_TRUE(d.statusCheckRollup);
    ASSERT_EQ(d.statusCheckRollup->size(), 2);
    // The order of the values is name, context, workflow name, status, conclusion, state. The
    // __typename is not among them; which fields are filled shows the kind of check.
    const PullRequestDetail::Check run{"build", std::nullopt, "CI", "COMPLETED", "SUCCESS", std::nullopt};
    const PullRequestDetail::Check context{std::nullopt, "ci/lint",    std::nullopt,
                                           std::nullopt, std::nullopt, "PENDING"};
    EXPECT_EQ(d.statusCheckRollup->at(0), run);
    EXPECT_EQ(d.statusCheckRollup->at(1), context);
}

// A missing key and null both give no list, while an empty array gives a list with nothing in it,
// so callers can tell the two apart.
TEST(PullRequestDetailDecoding, ChecksMayBeAbsentOrEmpty) {
    QJsonObject without = detailDocument();
    without.remove("statusCheckRollup");
    EXPECT_FALSE(decodePullRequestDetail(text(without)).statusCheckRollup);
    without["statusCheckRollup"] = QJsonValue::Null;
    EXPECT_FALSE(decodePullRequestDetail(text(without)).statusCheckRollup);

    QJsonObject empty = detailDocument();
    empty["statusCheckRollup"] = QJsonArray{};
    const auto checks = decodePullRequestDetail(text(empty)).statusCheckRollup;
    ASSERT_TRUE(checks);
    EXPECT_TRUE(checks->isEmpty());
}

TEST(PullRequestDetailDecoding, RejectsBrokenDocuments) {
    // Null counts as missing for a required key. Optional keys may be absent but are still checked
    // when present: a submittedAt of soon, authors that are not a list and a numeric check name
    // are refused. The reasons start with a quote, as a detail's path has no index in front.
    const QList<BadListCase> cases{
        {"files null", [](QJsonObject& o) { o["files"] = QJsonValue::Null; }, "\"files\" is missing"},
        {"body missing", [](QJsonObject& o) { o.remove("body"); }, "\"body\" is missing"},
        {"changedFiles 2.5", [](QJsonObject& o) { o["changedFiles"] = 2.5; },
         "\"changedFiles\" is not an integer"},
        {"comment without body",
         [](QJsonObject& o) {
             o["comments"] = QJsonArray{QJsonObject{{"createdAt", "2024-03-01T10:00:00Z"}}};
         },
         "\"comments[0].body\" is missing"},
        {"review with a bad date",
         [](QJsonObject& o) {
             o["reviews"] =
                 QJsonArray{QJsonObject{{"body", ""}, {"state", "APPROVED"}, {"submittedAt", "soon"}}};
         },
         "\"reviews[0].submittedAt\" is not a date"},
        {"file additions 1.5",
         [](QJsonObject& o) {
             o["files"] = QJsonArray{QJsonObject{{"path", "a"}, {"additions", 1.5}, {"deletions", 0}}};
         },
         "\"files[0].additions\" is not an integer"},
        {"commit author mistyped",
         [](QJsonObject& o) {
             o["commits"] =
                 QJsonArray{QJsonObject{{"oid", "abc"}, {"messageHeadline", "x"}, {"authors", "me"}}};
         },
         "\"commits[0].authors\" is not a list"},
        {"check name mistyped",
         [](QJsonObject& o) {
             o["statusCheckRollup"] = QJsonArray{QJsonObject{{"name", 3}}};
         },
         "\"statusCheckRollup[0].name\" is not a string"},
        {"updatedAt is not needed, but a list entry's url is",
         [](QJsonObject& o) { o["url"] = QJsonValue::Null; }, "\"url\" is missing"},
    };
    for (const BadListCase& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject document = detailDocument();
        c.edit(document);
        expectDecodeFailure([&] { decodePullRequestDetail(text(document)); }, c.reasonPart);
    }
}

TEST(PullRequestRecords, UserDisplayName) {
    struct Case {
        std::optional<QString> login, name;
        const char* expected;
    };
    // The login comes first, then the name, then the word ghost: octocat with Mona gives octocat,
    // no login with Mona gives Mona.
    const QList<Case> cases{
        {"octocat", "Mona", "octocat"},        {"", "Mona", "Mona"},
        {std::nullopt, "Mona", "Mona"},        {"", "", "ghost"},
        {std::nullopt, std::nullopt, "ghost"}, {std::nullopt, "", "ghost"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((GitHubUser{c.login, c.name}.displayName()), c.expected);
    EXPECT_EQ(GitHubUser::displayName(std::nullopt), "ghost");
}

TEST(PullRequestRecords, CheckDisplayName) {
    using Check = PullRequestDetail::Check;
    struct Case {
        Check check;
        const char* expected;
    };
    // The name is used before the context, and Check if there is neither. A workflow name goes in
    // front with a slash, also before the fallback: build in CI gives CI / build, and CI alone
    // gives CI / Check.
    const QList<Case> cases{
        {Check{"build", "ctx", "CI", {}, {}, {}}, "CI / build"},
        {Check{"build", {}, "", {}, {}, {}}, "build"},
        {Check{{}, "ci/lint", {}, {}, {}, {}}, "ci/lint"},
        {Check{"", "ci/lint", {}, {}, {}, {}}, ""},
        {Check{"", {}, "CI", {}, {}, {}}, "CI / "},
        {Check{{}, {}, {}, {}, {}, {}}, "Check"},
        {Check{{}, {}, "CI", {}, {}, {}}, "CI / Check"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check.displayName(), c.expected);
}

TEST(PullRequestRecords, CheckOutcome) {
    using Check = PullRequestDetail::Check;
    // Sets the three fields that these cases judge by and leaves the rest unset. Mind the order of
    // the arguments: conclusion, state, status, which differs from the field order in Check.
    auto make = [](std::optional<QString> conclusion, std::optional<QString> state,
                   std::optional<QString> status) {
        Check check;
        check.conclusion = std::move(conclusion);
        check.state = std::move(state);
        check.status = std::move(status);
        return check;
    };
    struct Case {
        Check check;
        CheckOutcome expected;
    };
    // The conclusion is judged before the state, so FAILURE with a state of SUCCESS is a failure.
    // Upper and lower case are alike. A cancelled or timed-out run counts as failed and a stale
    // one as skipped. Words that name no result, such as IN_PROGRESS or EXPECTED, mean pending.
    const QList<Case> cases{
        {make("SUCCESS", {}, "COMPLETED"), CheckOutcome::Passed},
        {make("success", {}, {}), CheckOutcome::Passed},
        {make("neutral", {}, {}), CheckOutcome::Skipped},
        {make("SKIPPED", {}, {}), CheckOutcome::Skipped},
        {make("STALE", {}, {}), CheckOutcome::Skipped},
        {make({}, "ERROR", {}), CheckOutcome::Failed},
        {make("FAILURE", "SUCCESS", {}), CheckOutcome::Failed},
        {make("cancelled", {}, {}), CheckOutcome::Failed},
        {make("TIMED_OUT", {}, {}), CheckOutcome::Failed},
        {make("ACTION_REQUIRED", {}, {}), CheckOutcome::Failed},
        {make("STARTUP_FAILURE", {}, {}), CheckOutcome::Failed},
        {make({}, {}, {}), CheckOutcome::Pending},
        {make("", {}, "IN_PROGRESS"), CheckOutcome::Pending},
        {make("", "", "SUCCESS"), CheckOutcome::Passed},
        {make({}, "EXPECTED", {}), CheckOutcome::Pending},
    };
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].check.outcome(), cases[i].expected) << "case " << i;
}

TEST(PullRequestRecords, FilterAndMergeMethodValues) {
    QStringList raws, titles;
    // Checks that reading back a raw value returns the filter it came from; the collected lists
    // then fix the values and their order.
    for (PullRequestFilter f : allPullRequestFilters()) {
        raws << rawValue(f);
        titles << title(f);
        EXPECT_EQ(pullRequestFilterFromRawValue(rawValue(f)), f);
    }
    EXPECT_EQ(raws, (QStringList{"open", "closed", "merged", "all"}));
    EXPECT_EQ(titles, (QStringList{"Open", "Closed", "Merged", "All"}));
    // Raw values are matched with regard to case: Open is a title, open the raw value.
    EXPECT_FALSE(pullRequestFilterFromRawValue("Open"));

    raws.clear();
    titles.clear();
    for (PullRequestMergeMethod m : allPullRequestMergeMethods()) {
        raws << rawValue(m);
        titles << title(m);
        EXPECT_EQ(pullRequestMergeMethodFromRawValue(rawValue(m)), m);
    }
    EXPECT_EQ(raws, (QStringList{"merge", "squash", "rebase"}));
    EXPECT_EQ(titles, (QStringList{"Create a Merge Commit", "Squash and Merge", "Rebase and Merge"}));
    // The raw value is the bare word merge, so the form with leading dashes, as on a command line,
    // is not accepted.
    EXPECT_FALSE(pullRequestMergeMethodFromRawValue("--merge"));
}
