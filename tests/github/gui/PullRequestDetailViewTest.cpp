/*
 * Drives the pull request detail view with scripted gh replies and checks the widgets, the models
 * and the gh command lines that result. Fixture tests register replies matched by leading
 * arguments and then open a view on a model built over a temporary repository. Replies have to be
 * in place before the view opens, because the view starts loading by itself, and results arrive
 * through the event loop, so tests wait for a state before reading it. The plain tests cover
 * timeline ordering, the checks summary and a badge colour without gh, and one uses a gh that
 * hangs to observe how its processes end.
 */
#include "github/gui/PullRequestDetailView.h"

#include "github/gui/ChecksSummary.h"
#include "github/gui/PullRequestCommitList.h"
#include "github/gui/PullRequestRow.h"
#include "github/gui/SegmentedPicker.h"
#include "github/gui/TimelineEntry.h"
#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/MarkdownLabel.h"
#include "support/Await.h"
#include "support/DiffRowProbe.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/ScriptedGh.h"
#include "support/TempRepo.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"
#include "widgets/DiffView.h"
#include "widgets/Palette.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QJsonObject user(const char* login) {
    return QJsonObject{{"login", QString::fromUtf8(login)}, {"id", "U1"}, {"is_bot", false}};
}

// A detail in gh's shape, with keys the records do not keep.
QJsonObject baseDetail(int number) {
    // The totals agree with the file list: 10 + 2 additions make 12, 2 + 1 deletions make 3, over
    // 2 files. Tests expect these figures, one comment, one review and two commits, so a change
    // here shifts their counts. The second commit deliberately lacks a date and authors.
    return QJsonObject{
        {"number", number},
        {"title", "Add <b>thing</b>"},
        {"body", "Body with `code`"},
        {"state", "OPEN"},
        {"isDraft", false},
        {"author", user("octo")},
        {"headRefName", "thing"},
        {"baseRefName", "main"},
        {"createdAt", "2024-03-01T10:00:00Z"},
        {"updatedAt", "2024-03-05T10:00:00Z"},
        {"url", QStringLiteral("https://github.com/o/r/pull/%1").arg(number)},
        {"labels", QJsonArray{QJsonObject{{"id", "L1"}, {"name", "bug"}, {"color", "d73a4a"}}}},
        {"reviewDecision", ""},
        {"mergeable", "MERGEABLE"},
        {"additions", 12},
        {"deletions", 3},
        {"changedFiles", 2},
        {"comments", QJsonArray{QJsonObject{{"author", user("hubot")},
                                            {"body", "Looks good"},
                                            {"createdAt", "2024-03-02T10:00:00Z"},
                                            {"reactionGroups", QJsonArray()}}}},
        {"reviews", QJsonArray{QJsonObject{{"author", user("hubot")},
                                           {"body", ""},
                                           {"state", "APPROVED"},
                                           {"submittedAt", "2024-03-03T10:00:00Z"}}}},
        {"files", QJsonArray{QJsonObject{{"path", "src/a.cpp"}, {"additions", 10}, {"deletions", 2}},
                             QJsonObject{{"path", "src/b.cpp"}, {"additions", 2}, {"deletions", 1}}}},
        {"commits",
         QJsonArray{QJsonObject{{"oid", "0123456789abcdef"},
                                {"messageHeadline", "Add thing"},
                                {"committedDate", "2024-03-01T09:00:00Z"},
                                {"authors", QJsonArray{QJsonObject{{"login", "octo"}, {"name", "Octo"}},
                                                       QJsonObject{{"login", "other"}}}}},
                    QJsonObject{{"oid", "fedcba"}, {"messageHeadline", "Tidy"}}}},
        {"statusCheckRollup", QJsonArray{QJsonObject{{"__typename", "CheckRun"},
                                                     {"name", "build"},
                                                     {"workflowName", "CI"},
                                                     {"conclusion", "SUCCESS"}}}},
    };
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Names src/a.cpp alone, although baseDetail also lists src/b.cpp. That gap lets a test see how a
// changed file without diff content is shown.
const QByteArray diffText = "diff --git a/src/a.cpp b/src/a.cpp\n"
                            "index 1..2 100644\n"
                            "--- a/src/a.cpp\n"
                            "+++ b/src/a.cpp\n"
                            "@@ -1,1 +1,2 @@\n"
                            " one\n"
                            "+two\n";

// The date is optional so that a review without a submission time can be built; the author is the
// same for each, which leaves state, body and date as the varying parts.
PullRequestDetail::Review review(const char* state, const char* body, std::optional<QDateTime> at) {
    return {GitHubUser{u"rev"_s, {}}, QString::fromUtf8(body), QString::fromUtf8(state), at};
}

QDateTime day(int d) {
    return QDateTime(QDate(2024, 3, d), QTime(10, 0), Qt::UTC);
}

// Searches the whole subtree, not just direct children, and skips labels without text, so a result
// shows the visible wording but not how many labels exist.
QStringList labelTexts(QWidget* widget) {
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Members are destroyed in reverse order, so the fixture lets go of the model before the fake gh
// and the repository whose paths it was given. Views are locals of the tests and go earlier still.
class PullRequestDetailViewTest : public ::testing::Test {
protected:
    // The commit gives the repository a history before the model is created on it. Passing the
    // fake's path makes the model run that executable instead of an installed gh.
    void SetUp() override {
        repo.commitFile(u"a.txt"_s, "a\n", u"first"_s);
        model = RepositoryModel::create(repo.path(), gh.executable());
    }

    // Waiting ends on a detail or on an error, so a test that needs the detail still has to assert
    // it. Pass false to act while the load is running. A timeout is recorded as a failure but the
    // view is returned all the same.
    std::unique_ptr<PullRequestDetailView> openView(qint64 number, bool waitForDetail = true) {
        auto view = std::make_unique<PullRequestDetailView>(model, number);
        view->resize(700, 800);
        view->show();
        if (waitForDetail)
            EXPECT_TRUE(waitUntil([&] { return view->detail() || view->errorMessage(); }));
        return view;
    }

    // Counts runs whose arguments begin with the given ones: {"pr", "view"} matches a run for any
    // number, while a longer list pins down number and flags.
    int runsOf(const QStringList& start) const { return gh.runsOf(start); }

    TempRepo repo;
    FakeGh gh;
    std::shared_ptr<RepositoryModel> model;
};

} // namespace

// Covers which entries are kept, how they are numbered and how they are sorted; timelineItems
// works on a plain detail, so no view is built.
TEST(PullRequestTimeline, KeepsAndOrdersEntries) {
    PullRequestDetail detail;
    detail.createdAt = day(1);
    detail.comments = {{GitHubUser{u"a"_s, {}}, u"first"_s, day(3)},
                       {std::nullopt, QString(), day(3)}, // an empty comment is still listed
                       {GitHubUser{u"b"_s, {}}, u"early"_s, day(2)}};
    // Two of these eight are dropped: the pending review and the COMMENTED one with an empty body.
    // A single space is enough body to keep the other COMMENTED review, and the remaining states
    // are kept even without text.
    detail.reviews = {review("PENDING", "draft", day(2)),        review("COMMENTED", "", day(2)),
                      review("COMMENTED", " ", day(3)),          review("APPROVED", "", day(4)),
                      review("CHANGES_REQUESTED", "no", day(5)), review("DISMISSED", "", day(6)),
                      review("SOMETHING_NEW", "", day(7)),       review("APPROVED", "", std::nullopt)};
    const auto items = PullRequestDetailView::timelineItems(detail);

    QStringList order;
    // Flattens an item to "id:author:badge", with "-" for no badge, so one list comparison checks
    // numbering, author fallback, badge text and order together.
    for (const auto& item : items)
        order << QString::number(item.id) + u":"_s + item.author + u":"_s +
                     (item.badge ? item.badge->text : u"-"_s);
    // Ids are handed out before sorting and count kept entries: comments take 0 to 2 and the six
    // kept reviews 3 to 8. The undated review, last in the input, therefore has id 8 yet comes
    // first. On day 3, comments 0 and 1 precede review 3.
    EXPECT_EQ(order, QStringList({"8:rev:Approved", "2:b:-", "0:a:-", "1:ghost:-", "3:rev:Reviewed",
                                  "4:rev:Approved", "5:rev:Requested changes", "6:rev:Dismissed",
                                  "7:rev:Reviewed"}));
    // Three comments plus six kept reviews. This is an ASSERT because the checks below index into
    // the list.
    ASSERT_EQ(items.size(), 9);
    // A review without a date stands at the pull request's creation.
    EXPECT_EQ(items[0].date, day(1));
    EXPECT_EQ(items[0].badge, (TimelineBadge{u"Approved"_s, SystemColor::Green}));
    // Equal dates: comments first, in the order received.
    EXPECT_EQ(items[2].body, "first");
    EXPECT_EQ(items[3].author, "ghost");
    EXPECT_EQ(items[4].body, " ");
    // No colour is set for a neutral review. An unknown state such as SOMETHING_NEW falls back to
    // this same badge instead of being dropped.
    EXPECT_EQ(items[4].badge, (TimelineBadge{u"Reviewed"_s, std::nullopt}));
    EXPECT_EQ(items[6].badge, (TimelineBadge{u"Requested changes"_s, SystemColor::Red}));
    EXPECT_EQ(items[7].badge, (TimelineBadge{u"Dismissed"_s, std::nullopt}));
    EXPECT_EQ(items[8].badge, (TimelineBadge{u"Reviewed"_s, std::nullopt}));
}

// A failure outranks pending checks, and pending outranks passed. The number named is that of the
// winning group, out of the total of checks.
TEST(ChecksSummary, CountsFailuresBeforePending) {
    using Check = PullRequestDetail::Check;
    auto run = [](const char* conclusion) {
        Check check;
        check.name = u"c"_s;
        check.conclusion = QString::fromUtf8(conclusion);
        return check;
    };
    // A check with no field filled in. The last case below shows that it counts as pending, not as
    // passed.
    const Check nothing;
    // In the first case one failure among five gives "1 of 5 checks failed", and the unfinished
    // ones go unmentioned. The second shows that conclusions match in either letter case and that
    // a skipped check counts as passed: 3 of 3. A timeout counts as a failure.
    const struct {
        QList<Check> checks;
        const char* text;
        const char* symbol;
    } cases[] = {
        {{run("FAILURE"), run(""), nothing, nothing, run("SUCCESS")},
         "1 of 5 checks failed",
         "xmark.circle.fill"},
        {{run("success"), run("SUCCESS"), run("SKIPPED")}, "All 3 checks passed", "checkmark.circle.fill"},
        {{run("TIMED_OUT")}, "1 of 1 checks failed", "xmark.circle.fill"},
        {{run("SUCCESS"), nothing}, "1 of 2 checks pending", "clock.fill"},
    };
    for (const auto& c : cases) {
        const ChecksSummary::Line line = ChecksSummary::summary(c.checks);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        // The expected text is appended to a failure message to tell which case of the loop it
        // came from.
        EXPECT_EQ(line.look.symbol, QString::fromUtf8(c.symbol)) << c.text;
    }
    // Skipped checks count towards "passed" in the summary, but their own row has no colour.
    EXPECT_EQ(ChecksSummary::look(CheckOutcome::Skipped).color, std::nullopt);

    // Closed at first; every check is listed, equal names included.
    ChecksSummary summary({run("SUCCESS"), run("SUCCESS")});
    // The widget is never shown here, so isVisible would be false in both states. isHidden reports
    // the explicit flag, which is what the disclosure button changes.
    EXPECT_FALSE(summary.isExpanded());
    EXPECT_TRUE(summary.list()->isHidden());
    summary.disclosure()->click();
    EXPECT_TRUE(summary.isExpanded());
    EXPECT_FALSE(summary.list()->isHidden());
    EXPECT_EQ(labelTexts(summary.list()), QStringList({"c", "c"}));
}

// Checks the layout of a complete open pull request: header, labels, checks, timeline and action
// bar, all from the unmodified baseDetail.
TEST_F(PullRequestDetailViewTest, ShowsTheConversation) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    auto view = openView(7);
    ASSERT_TRUE(view->detail());
    EXPECT_EQ(view->currentContent(), view->conversation());
    QWidget* body = view->conversationBody();
    auto* title = body->findChild<QLabel*>(u"title"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Add <b>thing</b>");
    // The title comes from the pull request's author, and plain text keeps its <b> visible as
    // typed instead of turning it into formatting.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // The branch names do not turn up among the label texts, so this list holds just the author
    // and the connecting words. The 2 is the length of the commit list.
    EXPECT_EQ(labelTexts(body->findChild<QWidget*>(u"headerLine"_s)),
              QStringList({"octo", "wants to merge 2 commit(s) into", "from"}));
    ASSERT_TRUE(body->findChild<QWidget*>(u"labels"_s));
    EXPECT_TRUE(body->findChild<ChecksSummary*>());

    // The description, the comment, then the approval.
    const auto entries = body->findChildren<TimelineEntry*>();
    // The description is itself a timeline entry, which is why one comment and one review make
    // three.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0]->body()->text().contains(u"<code"_s));
    EXPECT_EQ(entries[1]->authorLabel()->text(), "hubot");
    EXPECT_EQ(entries[2]->badgeLabel()->text(), "Approved");
    // The approval has an empty body, and no body widget is created for it; callers have to expect
    // null here.
    EXPECT_EQ(entries[2]->body(), nullptr);
    EXPECT_FALSE(entries[2]->dateLabel()->text().isEmpty());

    ASSERT_TRUE(view->mergeButton());
    EXPECT_TRUE(view->mergeButton()->isEnabled());
    EXPECT_TRUE(view->mergeButton()->toolTip().isEmpty());
    QStringList methods;
    for (QAction* action : view->mergeButton()->menu()->actions())
        methods << action->text();
    // The order matters beyond appearance: the merge confirmation test picks its method by
    // position in this menu.
    EXPECT_EQ(methods, QStringList({"Create a Merge Commit", "Squash and Merge", "Rebase and Merge"}));
    EXPECT_TRUE(view->closeButton());
}

// Four variations of the same detail, told apart by number so that their replies can be registered
// together: a bare draft, a conflicting one, a merged one and one with an unexpected spelling of
// its state.
TEST_F(PullRequestDetailViewTest, BareDetailAndStates) {
    QJsonObject bare = baseDetail(1);
    bare.remove(u"author"_s);
    bare[u"body"_s] = QString();
    bare[u"labels"_s] = QJsonArray();
    bare[u"commits"_s] = QJsonArray();
    bare[u"comments"_s] = QJsonArray();
    bare[u"reviews"_s] = QJsonArray();
    // Here the key is missing, while the conflicting variant has an empty array. Both have to
    // leave out the checks summary.
    bare.remove(u"statusCheckRollup"_s);
    bare[u"isDraft"_s] = true;
    gh.reply(u"pr view 1"_s, json(bare));
    QJsonObject conflicting = baseDetail(2);
    conflicting[u"mergeable"_s] = u"CONFLICTING"_s;
    conflicting[u"statusCheckRollup"_s] = QJsonArray();
    gh.reply(u"pr view 2"_s, json(conflicting));
    QJsonObject merged = baseDetail(3);
    merged[u"state"_s] = u"MERGED"_s;
    gh.reply(u"pr view 3"_s, json(merged));
    QJsonObject lowerCase = baseDetail(4);
    // States are compared with their exact case, so "open" is not taken for OPEN and the view
    // offers neither merge nor close.
    lowerCase[u"state"_s] = u"open"_s;
    gh.reply(u"pr view 4"_s, json(lowerCase));

    auto draft = openView(1);
    QWidget* body = draft->conversationBody();
    EXPECT_EQ(labelTexts(body->findChild<QWidget*>(u"headerLine"_s)),
              QStringList({"ghost", "wants to merge 0 commit(s) into", "from"}));
    EXPECT_FALSE(body->findChild<QWidget*>(u"labels"_s));
    EXPECT_FALSE(body->findChild<ChecksSummary*>());
    const auto entries = body->findChildren<TimelineEntry*>();
    // With comments and reviews emptied only the description entry is left, and it shows
    // placeholder text for the empty body and "ghost" for the missing author.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->authorLabel()->text(), "ghost");
    EXPECT_TRUE(entries[0]->body()->text().contains(u"<i>No description provided.</i>"_s));
    // A draft and a conflict both disable merging, but only the conflict explains itself in a
    // tooltip. Closing a draft stays possible.
    EXPECT_FALSE(draft->mergeButton()->isEnabled());
    EXPECT_TRUE(draft->mergeButton()->toolTip().isEmpty());
    EXPECT_TRUE(draft->closeButton()->isEnabled());

    auto conflicted = openView(2);
    EXPECT_FALSE(conflicted->mergeButton()->isEnabled());
    EXPECT_EQ(conflicted->mergeButton()->toolTip(), "This branch has conflicts that must be resolved");
    EXPECT_FALSE(conflicted->conversationBody()->findChild<ChecksSummary*>());

    // Merged and unrecognised states end up alike: the merge and close buttons are not created at
    // all, rather than disabled, and the other two actions remain.
    for (qint64 number : {3, 4}) {
        auto view = openView(number);
        EXPECT_FALSE(view->mergeButton()) << number;
        EXPECT_FALSE(view->closeButton()) << number;
        QStringList buttons;
        for (QPushButton* button : view->actionBar()->findChildren<QPushButton*>())
            buttons << button->text();
        EXPECT_EQ(buttons, QStringList({"Check Out Branch", "Open on GitHub"}));
    }
}

TEST_F(PullRequestDetailViewTest, FailedLoadShowsThePlaceholderInEveryTab) {
    // Valid JSON that lacks nearly all fields, so gh succeeds and it is the reading of its answer
    // that fails.
    gh.reply(u"pr view 9"_s, "{\"number\": 9}");
    auto view = openView(9);
    EXPECT_EQ(view->currentContent(), view->errorState());
    EXPECT_EQ(view->errorState()->title(), "Unable to Load Pull Request");
    // Only the prefix is compared, leaving the parser's own wording after it free to change.
    EXPECT_TRUE(view->errorState()->description().startsWith(u"Unexpected response from gh: "_s));
    // The picker's segments follow the order Conversation, Files, Commits, counted from 0. The
    // chosen tab does change, but the error state keeps covering the content.
    view->tabPicker()->segment(2)->click();
    EXPECT_EQ(view->tab(), PullRequestDetailView::Tab::Commits);
    EXPECT_EQ(view->currentContent(), view->errorState());

    // A model without a gh path. Loading still has to end in an error message, not in an endless
    // loading state.
    auto noGh =
        std::make_unique<PullRequestDetailView>(RepositoryModel::create(repo.path(), std::nullopt), 9);
    noGh->show();
    ASSERT_TRUE(waitUntil([&] { return noGh->errorMessage().has_value(); }));
    EXPECT_EQ(noGh->errorMessage(), RepositoryModel::missingGitHubCLIMessage);
    noGh->setTab(PullRequestDetailView::Tab::Files);
    // Checked without waiting: with no gh to run, the diff error is already set when setTab
    // returns.
    EXPECT_EQ(noGh->diffError(), RepositoryModel::missingGitHubCLIMessage);
}

TEST_F(PullRequestDetailViewTest, ConfirmsMergeAndClose) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    gh.reply(u"pr merge"_s, "");
    gh.reply(u"pr list"_s, "[]");
    auto view = openView(7);
    // Index 1 is Squash and Merge, which is what the --squash flag further down depends on.
    view->mergeButton()->menu()->actions().at(1)->trigger();
    ASSERT_TRUE(model->pendingConfirmation());
    // Copied out of the model, so that the values and the action can still be used when the
    // model's pending confirmation changes.
    PendingConfirmation merge = *model->pendingConfirmation();
    EXPECT_EQ(merge.title, "Squash and Merge?");
    EXPECT_EQ(merge.message, "Pull request #7 will be merged into “main” on GitHub and its branch deleted.");
    EXPECT_EQ(merge.actionTitle, "Merge");
    EXPECT_FALSE(merge.isDestructive);
    // Choosing the menu item just asks for confirmation; running this action stands in for the
    // user's consent and is what starts gh.
    await(merge.action());
    EXPECT_EQ(runsOf({u"pr"_s, u"merge"_s, u"7"_s, u"--squash"_s, u"--delete-branch"_s}), 1);

    view->closeButton()->click();
    PendingConfirmation close = *model->pendingConfirmation();
    EXPECT_EQ(close.title, "Close pull request #7?");
    EXPECT_EQ(close.message, "“Add <b>thing</b>” will be closed without merging.");
    EXPECT_EQ(close.actionTitle, "Close Pull Request");
    EXPECT_TRUE(close.isDestructive);

    // A running operation with progress text disables the whole bar and the comment button.
    view->commentEdit()->setPlainText(u"hi"_s);
    // The text goes in first because an empty box also disables the button. Only then does the
    // disabled state below show the effect of the activity.
    EXPECT_TRUE(view->commentButton()->isEnabled());
    model->setActivity(u"Merging pull request…"_s);
    EXPECT_FALSE(view->actionBar()->isEnabled());
    EXPECT_FALSE(view->commentButton()->isEnabled());
    model->setActivity(std::nullopt);
    EXPECT_TRUE(view->actionBar()->isEnabled());
    EXPECT_TRUE(view->mergeButton()->isEnabled());
}

TEST_F(PullRequestDetailViewTest, PostsACommentThenReloads) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    // The arguments after the output are the exit code and the standard error text, here a failing
    // run.
    gh.reply(u"pr comment"_s, "", 1, "HTTP 403\n");
    auto view = openView(7);
    // Neither an empty text nor one of whitespace alone can be posted.
    for (const QString& blank : {u""_s, u"  \n\t "_s}) {
        view->commentEdit()->setPlainText(blank);
        EXPECT_FALSE(view->commentButton()->isEnabled());
    }
    // The surrounding whitespace is deliberate: it is ignored when deciding whether there is
    // something to post, but has to survive into the box after a failure and into the posted body.
    view->commentEdit()->setPlainText(u"  Thanks!\n"_s);
    ASSERT_TRUE(view->commentButton()->isEnabled());

    // A failed post keeps the text and reloads nothing.
    view->commentButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->operationError().has_value(); }));
    EXPECT_EQ(view->commentText(), "  Thanks!\n");
    // The one run is the initial load, so the failed post has not triggered another.
    EXPECT_EQ(runsOf({u"pr"_s, u"view"_s}), 1);

    // Drops the canned replies but not the record of runs, which is why the comment count further
    // down is 2: the failed post and this one.
    gh.clearReplies();
    QJsonObject updated = baseDetail(7);
    QJsonArray comments = updated[u"comments"_s].toArray();
    comments.append(
        QJsonObject{{"author", user("me")}, {"body", "  Thanks!\n"}, {"createdAt", "2024-03-04T10:00:00Z"}});
    updated[u"comments"_s] = comments;
    gh.reply(u"pr view 7"_s, json(updated));
    gh.reply(u"pr comment"_s, "https://github.com/o/r/pull/7#issuecomment-1\n");
    // Opened before posting, because the reload rebuilds the conversation and the new summary has
    // to take over this state.
    view->conversationBody()->findChild<ChecksSummary*>()->setExpanded(true);
    view->commentButton()->click();
    // The box is cleared once the post succeeds, and the reload finishes separately, hence a
    // second wait. The detail has one comment before it and two after.
    ASSERT_TRUE(waitUntil([&] { return view->commentText().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return view->detail()->comments.size() == 2; }));
    // The body travels through standard input, as requested by "--body-file -", and arrives
    // untrimmed.
    EXPECT_TRUE(gh.standardInput().endsWith("  Thanks!\n"));
    EXPECT_EQ(runsOf({u"pr"_s, u"comment"_s, u"7"_s, u"--body-file"_s, u"-"_s}), 2);
    // No progress indicator during the reload; the conversation shows the new comment.
    EXPECT_EQ(view->currentContent(), view->conversation());
    // Description, two comments and the approval.
    EXPECT_EQ(view->conversationBody()->findChildren<TimelineEntry*>().size(), 4);
    EXPECT_TRUE(view->conversationBody()->findChild<ChecksSummary*>()->isExpanded())
        << "the open checks stay open";

    // A reload that fails replaces everything with the placeholder.
    gh.clearReplies();
    // The post succeeds this time and just the reload fails, which separates this case from the
    // failed post above, where the conversation stayed.
    gh.reply(u"pr comment"_s, "");
    gh.reply(u"pr view 7"_s, "", 1, "HTTP 502\n");
    view->commentEdit()->setPlainText(u"again"_s);
    view->commentButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->errorMessage().has_value(); }));
    EXPECT_EQ(view->currentContent(), view->errorState());
    // The message is gh's standard error without its trailing newline.
    EXPECT_EQ(view->errorState()->description(), "HTTP 502");
}

TEST_F(PullRequestDetailViewTest, AReloadAfterACommentKeepsTheScrollPosition) {
    QJsonObject long_ = baseDetail(7);
    QJsonArray comments;
    // Thirty wrapped comments make the page taller than the 800 pixel view, so that there is
    // something to scroll.
    for (int i = 0; i < 30; ++i)
        comments.append(QJsonObject{
            {"author", user("hubot")},
            {"body", QStringLiteral("comment %1: ").arg(i) + u"some **wrapped** words "_s.repeated(20)},
            {"createdAt", "2024-03-02T10:00:00Z"}});
    long_[u"comments"_s] = comments;
    gh.reply(u"pr view 7"_s, json(long_));
    gh.reply(u"pr comment"_s, "https://github.com/o/r/pull/7#issuecomment-1\n");
    auto view = openView(7);
    // Layout happens in the event loop, and the scroll range is meaningful only once it has
    // settled.
    spinFor(50);
    QScrollBar* bar = view->conversation()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum()); // down at the comment box
    const int bottom = bar->value();

    comments.append(
        QJsonObject{{"author", user("me")}, {"body", "new"}, {"createdAt", "2024-03-04T10:00:00Z"}});
    long_[u"comments"_s] = comments;
    gh.clearReplies();
    gh.reply(u"pr view 7"_s, json(long_));
    gh.reply(u"pr comment"_s, "https://github.com/o/r/pull/7#issuecomment-2\n");
    // Keyboard focus takes effect only in an active window. It matters because Qt moves focus on
    // when the focused widget is disabled or removed, and a scroll area may scroll to follow it.
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    view->commentEdit()->setPlainText(u"new"_s);
    view->commentButton()->setFocus(); // as a click on it leaves it
    view->commentButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->detail()->comments.size() == 31; }));
    spinFor(50);
    // Compared with the old value and not with the new maximum, since the page has grown by one
    // comment.
    EXPECT_EQ(bar->value(), bottom) << "the page does not jump while the conversation is rebuilt";
}

TEST_F(PullRequestDetailViewTest, FilesFetchTheDiffOnceAndExpandByPath) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    gh.reply(u"pr diff 7"_s, "", 1, "HTTP 500\n");
    auto view = openView(7);
    // Gives a fetch that started too early time to show up in the count.
    spinFor(50);
    EXPECT_EQ(runsOf({u"pr"_s, u"diff"_s}), 0); // not before the Files tab is chosen

    view->tabPicker()->segment(1)->click();
    EXPECT_EQ(view->currentContent(), view->filesView());
    // These figures come from the detail, so they are shown before a diff has arrived.
    EXPECT_EQ(view->filesSummary()->text(), "2 changed files with 12 additions and 3 deletions");
    // While the fetch runs an expanded file shows a progress row; after its failure only its header.
    view->toggleFile(u"src/a.cpp"_s);
    // Row 0 is the header of src/a.cpp and row 1 its content. The check comes before the next wait
    // because the failure can arrive only once events are processed.
    EXPECT_EQ(view->filesModel()->rowKind(1), ChangedFilesModel::RowKind::Loading);
    ASSERT_TRUE(waitUntil([&] { return view->diffError().has_value(); }));
    EXPECT_EQ(view->diffErrorLabel()->text(), "HTTP 500");
    EXPECT_FALSE(view->diffErrorLabel()->isHidden());
    // The file is still marked as expanded, but without a diff its header is its only row.
    EXPECT_EQ(view->filesModel()->rowsOfFile(0), 1);

    // Leaving and re-entering the tab fetches again; success clears the earlier error.
    gh.clearReplies();
    gh.reply(u"pr diff 7"_s, diffText);
    view->setTab(PullRequestDetailView::Tab::Conversation);
    view->setTab(PullRequestDetailView::Tab::Files);
    ASSERT_TRUE(waitUntil([&] { return view->diffs().has_value(); }));
    // One failed and one successful fetch. The flag keeps colour codes out of the text to be
    // parsed.
    EXPECT_EQ(runsOf({u"pr"_s, u"diff"_s, u"7"_s, u"--color=never"_s}), 2);
    EXPECT_FALSE(view->diffError());
    EXPECT_TRUE(view->diffErrorLabel()->isHidden());
    ChangedFilesModel* files = view->filesModel();
    // src/a.cpp was expanded before the failure and has stayed so, and its lines appear as soon as
    // the diff is in.
    EXPECT_EQ(files->rowKind(files->headerRow(0) + 1), ChangedFilesModel::RowKind::Line);

    // Expanding the other file by hand turns the button into Collapse All; a file the diff
    // does not name shows an empty diff.
    EXPECT_EQ(view->expandAllButton()->text(), "Expand All");
    // The button says Collapse All only when both files are open. With src/a.cpp open, adding
    // src/b.cpp completes the set, and closing src/a.cpp again turns the text back.
    view->toggleFile(u"src/b.cpp"_s);
    EXPECT_EQ(view->expandAllButton()->text(), "Collapse All");
    EXPECT_EQ(files->rowKind(files->headerRow(1) + 1), ChangedFilesModel::RowKind::NoContent);
    view->toggleFile(u"src/a.cpp"_s);
    EXPECT_EQ(view->expandAllButton()->text(), "Expand All");
    view->expandAllButton()->click();
    EXPECT_EQ(view->expandedFiles(), QSet<QString>({u"src/a.cpp"_s, u"src/b.cpp"_s}));
    view->expandAllButton()->click();
    EXPECT_TRUE(view->expandedFiles().isEmpty());

    // Switching tabs fetches nothing more once the diff is in.
    view->setTab(PullRequestDetailView::Tab::Commits);
    view->setTab(PullRequestDetailView::Tab::Files);
    spinFor(50);
    EXPECT_EQ(runsOf({u"pr"_s, u"diff"_s}), 2);
}

TEST_F(PullRequestDetailViewTest, FilesChosenBeforeTheDetailArrives) {
    QJsonObject noFiles = baseDetail(8);
    noFiles[u"files"_s] = QJsonArray();
    gh.reply(u"pr view 8"_s, json(noFiles));
    gh.reply(u"pr diff 8"_s, "");
    // Returns without waiting, so that the Files tab is chosen while the detail is still loading.
    auto view = openView(8, false);
    view->setTab(PullRequestDetailView::Tab::Files);
    EXPECT_EQ(view->currentContent(), view->loadingState());
    // Either result may come first; the test needs both before it looks at the content.
    ASSERT_TRUE(waitUntil([&] { return view->detail() && view->diffs(); }));
    // Choosing the tab has started the fetch, and the arrival of the detail must not start a
    // second one.
    EXPECT_EQ(runsOf({u"pr"_s, u"diff"_s}), 1);
    EXPECT_EQ(view->currentContent(), view->filesView());
    // With no files, "all expanded" would be trivially true. The button nevertheless keeps saying
    // Expand All, and a click expands nothing.
    view->expandAllButton()->click();
    EXPECT_TRUE(view->expandedFiles().isEmpty());
    EXPECT_EQ(view->expandAllButton()->text(), "Expand All");
}

// Guards against painting cost that grows with the size of the pull request instead of the size of
// the window.
TEST_F(PullRequestDetailViewTest, ThousandsOfFilesPaintOnlyWhatIsInSight) {
    QJsonObject big = baseDetail(5);
    QJsonArray files;
    QByteArray diff;
    // Each file gets its own path in the list and in the diff, since the two are joined by path,
    // and 20 added lines.
    for (int i = 0; i < 3000; ++i) {
        const QString path = QStringLiteral("dir/file%1.txt").arg(i);
        files.append(QJsonObject{{"path", path}, {"additions", 20}, {"deletions", 0}});
        diff += "diff --git a/" + path.toUtf8() + " b/" + path.toUtf8() +
                "\n--- a/x\n+++ b/x\n@@ -0,0 +1,20 @@\n";
        for (int line = 0; line < 20; ++line)
            diff += "+line\n";
    }
    big[u"files"_s] = files;
    big[u"changedFiles"_s] = 3000;
    gh.reply(u"pr view 5"_s, json(big));
    gh.reply(u"pr diff 5"_s, diff);
    auto view = openView(5);
    view->setTab(PullRequestDetailView::Tab::Files);
    ASSERT_TRUE(waitUntil([&] { return view->diffs().has_value(); }, 30000));
    view->expandAllButton()->click();
    // Each file has 22 rows: its header and 21 of content, that is, the 20 added lines and one
    // more. Over 3000 files that makes 66000.
    EXPECT_EQ(view->filesModel()->rowCount(), 3000 * 22);
    // Reset after expanding, so that the counter covers the painting done by the grab below.
    DiffRowProbe::counts() = {};
    view->grab();
    // Without this lower bound the limit below would also hold if nothing had been painted at all.
    EXPECT_GT(DiffRowProbe::counts().painted, 0);
    EXPECT_LT(DiffRowProbe::counts().painted, 200);
}

TEST_F(PullRequestDetailViewTest, LongNamesAndManyLabelsNeverWidenTheConversation) {
    QJsonObject wide = baseDetail(7);
    // A long run of one letter offers no place to wrap, which is the hard case for keeping the
    // page narrow. The body uses the same trick.
    wide[u"headRefName"_s] = u"feature/"_s + u"x"_s.repeated(300);
    QJsonArray labels;
    for (int i = 0; i < 40; ++i)
        labels.append(QJsonObject{{"name", QStringLiteral("label-%1").arg(i)}, {"color", "0e8a16"}});
    wide[u"labels"_s] = labels;
    wide[u"body"_s] = u"https://example.com/"_s + u"y"_s.repeated(400);
    gh.reply(u"pr view 7"_s, json(wide));
    auto view = openView(7);
    view->resize(500, 700);
    spinFor(50);
    // Content no wider than the viewport means there is nothing to scroll sideways.
    EXPECT_LE(view->conversation()->widget()->width(), view->conversation()->viewport()->width());
    // Badges keep their size; the row is cut at its end instead.
    const auto badges = view->conversationBody()->findChildren<GitHubLabelBadge*>();
    ASSERT_EQ(badges.size(), 40);
    // The last badge is the one most likely to be squeezed when the row runs out of space, so its
    // width stands for the row.
    EXPECT_EQ(badges.last()->width(), badges.last()->sizeHint().width());
}

TEST_F(PullRequestDetailViewTest, ANarrowPaneKeepsEveryActionInView) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    auto view = openView(7);
    view->resize(300, 700);
    spinFor(50);
    QWidget* viewport = view->conversation()->viewport();
    const QList<QPushButton*> buttons = view->actionBar()->findChildren<QPushButton*>();
    // Merge, close, check out and open on GitHub. The count is fixed so that a button missing at
    // this width fails the test.
    ASSERT_EQ(buttons.size(), 4);
    for (QPushButton* button : buttons) {
        // A button's own geometry is relative to its parent, so it is mapped to the viewport
        // before testing whether it lies fully inside.
        const QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << button->text().toStdString();
        EXPECT_GT(button->width(), 0);
    }
    EXPECT_LE(view->conversation()->widget()->width(), viewport->width());
}

TEST_F(PullRequestDetailViewTest, CommitsTab) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    auto view = openView(7);
    view->setTab(PullRequestDetailView::Tab::Commits);
    EXPECT_EQ(view->currentContent(), view->commitsList());
    // Checks the model's consistency and aborts the run on a violation, so it reports nothing by
    // way of an expectation.
    QAbstractItemModelTester tester(view->commitsModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto& commits = view->commitsModel()->commits();
    ASSERT_EQ(commits.size(), 2);
    const auto first = PullRequestCommitModel::texts(commits[0]);
    // The first 8 characters of the hash. The shorter "fedcba" of the second commit is shown
    // whole.
    EXPECT_EQ(first.shortHash, "01234567");
    EXPECT_EQ(first.author, "octo"); // the first of several
    // Formatted through the default locale here too, so the test does not depend on the machine's
    // language.
    EXPECT_EQ(first.date, QLocale().toString(QDate(2024, 3, 1), QLocale::ShortFormat));
    const auto second = PullRequestCommitModel::texts(commits[1]);
    EXPECT_EQ(second.shortHash, "fedcba");
    // The second commit has neither authors nor a date, and both become empty texts instead of a
    // placeholder.
    EXPECT_TRUE(second.author.isEmpty());
    EXPECT_TRUE(second.date.isEmpty());
    EXPECT_FALSE(view->grab().isNull());
}

TEST_F(PullRequestDetailViewTest, AViewClosedWhileGhRunsIsLeftAlone) {
    gh.reply(u"pr view 7"_s, json(baseDetail(7)));
    gh.reply(u"pr diff 7"_s, diffText);
    auto view = openView(7, false);
    view->setTab(PullRequestDetailView::Tab::Files);
    // Waits until gh has been started for the diff, so that the view is destroyed with work
    // outstanding.
    ASSERT_TRUE(waitUntil([&] { return runsOf({u"pr"_s, u"diff"_s}) == 1; }));
    view.reset();
    // Gives late results time to arrive after the view is gone. There is no expectation; the test
    // passes if they touch nothing that has been destroyed.
    spinFor(200);
}

TEST(PullRequestDetailLoads, AReplacedOrAbandonedLoadEndsItsGhChild) {
    // gh stalled on the network: every run hangs until it is ended, and notes that it was.
    ScriptedGh gh("trap 'echo \"$1 $2\" >> \"$dir/ended.log\"; exit 143' TERM\n"
                  "while [ -d \"$dir\" ]; do sleep 0.05; done\n");
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"first"_s);
    auto model = RepositoryModel::create(repo.path(), gh.executable());
    auto view = std::make_unique<PullRequestDetailView>(model, 7);
    view->show();
    view->setTab(PullRequestDetailView::Tab::Files);
    // The detail load and the diff fetch are both running and hanging before anything is replaced.
    ASSERT_TRUE(waitUntil([&] { return gh.runs().size() == 2; }));

    // A reload replaces the first detail load; its end is no failure to show.
    QCoro::Task<> reload = view->loadDetail();
    // The exact match shows that one detail load has ended and that the diff was left running.
    ASSERT_TRUE(waitUntil([&] { return gh.file(u"ended.log"_s) == "pr view\n"; }));
    // Time for the ended load to report back, which must not surface as an error.
    spinFor(100);
    EXPECT_FALSE(view->errorMessage());
    EXPECT_EQ(view->currentContent(), view->loadingState());

    // Leaving the pull request ends the reload and the diff.
    view.reset();
    // Three ended runs: the replaced detail load, its reload and the diff. The last two end in no
    // fixed order, so the log is sorted before comparing.
    ASSERT_TRUE(waitUntil([&] {
        QStringList ended = QString::fromUtf8(gh.file(u"ended.log"_s)).split('\n', Qt::SkipEmptyParts);
        ended.sort();
        return ended == QStringList{u"pr diff"_s, u"pr view"_s, u"pr view"_s};
    }));
    // Awaited only after the view is gone: this gh never answers, so the reload can finish only by
    // being ended. It also shows that the coroutine completes without its view.
    await(std::move(reload));
}

TEST(TimelineEntry, AReviewBadgeKeepsItsColourOnTheConversationsTextBackground) {
    // The conversation page has the text background, where labels draw with the Text role.
    QWidget page;
    page.setBackgroundRole(QPalette::Base);
    TimelineEntry approved(u"octo"_s, QDateTime::currentDateTimeUtc(), u"Looks good"_s,
                           TimelineBadge{u"approved"_s, SystemColor::Green}, &page);
    const QLabel* badge = approved.badgeLabel();
    ASSERT_TRUE(badge);
    // The colour is read through the role the label really draws with, since a colour stored under
    // another role would have no effect. The expected value is derived from the same palette and
    // so holds for light and dark themes.
    EXPECT_EQ(badge->palette().color(badge->foregroundRole()),
              systemColor(SystemColor::Green, badge->palette()));
}
