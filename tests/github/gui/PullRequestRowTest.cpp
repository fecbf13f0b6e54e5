/*
 * Checks how pull request data becomes what a list row shows: badge colours from hex strings, an
 * icon and label from state and draft flag, and the texts of the row. These value tests call
 * static functions on plain structs, with the current time passed in as an argument. The last test
 * instead joins model, delegate and a QListView, then compares row heights and paints once. Two
 * helpers build the fixtures, and the expected texts depend on their fixed dates.
 */
#include "github/gui/PullRequestRow.h"

#include "support/GTestQt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QListView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Only number, title and the url made from the number vary between fixtures. The Texts test
// measures its own time against updatedAt, so moving that date changes the expected "3 days ago".
PullRequest pullRequest(qint64 number, const QString& title = QStringLiteral("Fix the thing")) {
    PullRequest pr;
    pr.number = number;
    pr.title = title;
    pr.state = QStringLiteral("OPEN");
    pr.author = GitHubUser{QStringLiteral("octo"), QStringLiteral("Octo Cat")};
    pr.headRefName = QStringLiteral("fix");
    pr.baseRefName = QStringLiteral("main");
    pr.createdAt = QDateTime::fromString(QStringLiteral("2024-03-01T10:00:00Z"), Qt::ISODate);
    pr.updatedAt = QDateTime::fromString(QStringLiteral("2024-03-12T12:00:00Z"), Qt::ISODate);
    pr.url = QUrl(QStringLiteral("https://github.com/o/r/pull/%1").arg(number));
    return pr;
}

GitHubLabel label(const QString& name, std::optional<QString> color) {
    return GitHubLabel{name, std::move(color)};
}

} // namespace

// Equal channels give a brightness equal to the channel value, so the two near-identical grays pin
// the limit: 150 still takes white text and 151 takes black.
TEST(GitHubLabelBadge, ColourAndTextByBrightness) {
    // The string has to be six characters long and parse as a hex number that is not negative. A
    // sign uses up one of the six: "+fffff" is 0x0fffff, hence red 0x0f, "-00000" is zero and so
    // black, and "-00001" is refused. Three-digit shorthand and a leading # give no colour.
    const struct {
        std::optional<QString> color;
        QColor background; // invalid: the gray of labels without a colour
        QColor foreground;
    } cases[] = {
        {QStringLiteral("ffffff"), QColor(255, 255, 255), Qt::black},
        {QStringLiteral("000000"), QColor(0, 0, 0), Qt::white},
        {QStringLiteral("969696"), QColor(150, 150, 150), Qt::white}, // brightness exactly 150
        {QStringLiteral("979797"), QColor(151, 151, 151), Qt::black},
        {QStringLiteral("D73A4A"), QColor(0xd7, 0x3a, 0x4a), Qt::white},
        {QStringLiteral("d73a4a"), QColor(0xd7, 0x3a, 0x4a), Qt::white},
        {QStringLiteral("+fffff"), QColor(0x0f, 0xff, 0xff), Qt::black}, // five digits after the sign
        {QStringLiteral("-00000"), QColor(0, 0, 0), Qt::white},
        {QStringLiteral("-00001"), QColor(), Qt::white},
        {QStringLiteral("#fffff"), QColor(), Qt::white},
        {QStringLiteral("fff"), QColor(), Qt::white},
        {QStringLiteral("fffffff"), QColor(), Qt::white},
        {QStringLiteral("ggffff"), QColor(), Qt::white},
        {QStringLiteral(""), QColor(), Qt::white},
        {std::nullopt, QColor(), Qt::white},
    };
    const QColor gray = systemColor(SystemColor::Gray);
    for (const auto& c : cases) {
        const GitHubLabel l = label(QStringLiteral("bug"), c.color);
        const QString name = c.color.value_or(QStringLiteral("(none)"));
        EXPECT_EQ(GitHubLabelBadge::background(l), c.background.isValid() ? c.background : gray)
            << name.toStdString();
        EXPECT_EQ(GitHubLabelBadge::foreground(l), c.foreground) << name.toStdString();
        // The parser must agree with the badge: it yields a value for exactly those rows that
        // expect a colour of their own rather than gray.
        EXPECT_EQ(colorFromHex(c.color.value_or(QString())).has_value(), c.background.isValid())
            << name.toStdString();
    }
    // Six user-perceived characters: a combining mark makes "fffffe" + accent no colour.
    EXPECT_FALSE(colorFromHex(QStringLiteral("fffffe\u0301")).has_value());
}

// The merged and closed rows set isDraft and still keep their own symbol and label, so the draft
// flag counts only once those two states are ruled out.
TEST(PullRequestStateIcon, StateBeforeDraft) {
    const struct {
        const char* state;
        bool isDraft;
        const char* symbol;
        const char* label;
    } cases[] = {
        {"MERGED", true, "arrow.triangle.merge", "Merged"}, {"CLOSED", true, "xmark.circle", "Closed"},
        {"OPEN", true, "arrow.triangle.pull", "Draft"},     {"OPEN", false, "arrow.triangle.pull", "Open"},
        {"merged", false, "arrow.triangle.pull", "Open"}, // compared exactly
    };
    for (const auto& c : cases) {
        const auto look = PullRequestStateIcon::look(QString::fromLatin1(c.state), c.isDraft);
        EXPECT_EQ(look.symbol, QString::fromLatin1(c.symbol)) << c.state;
        EXPECT_EQ(look.accessibilityLabel, QString::fromLatin1(c.label)) << c.state;
    }
    EXPECT_EQ(PullRequestStateIcon::look(QStringLiteral("MERGED"), false).color, SystemColor::Purple);
    EXPECT_EQ(PullRequestStateIcon::look(QStringLiteral("CLOSED"), false).color, SystemColor::Red);
    // A draft shares its symbol with an open pull request; what sets it apart is the label and
    // this secondary flag.
    EXPECT_TRUE(PullRequestStateIcon::look(QStringLiteral("OPEN"), true).isSecondary);
    EXPECT_EQ(PullRequestStateIcon::look(QStringLiteral("OPEN"), false).color, SystemColor::Green);
}

TEST(PullRequestRow, Texts) {
    // Exactly three days after the updatedAt of the fixture, 12 March 12:00 to 15 March 12:00 UTC.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2024-03-15T12:00:00Z"), Qt::ISODate);
    PullRequest pr = pullRequest(12345);
    // Five labels go in and the row keeps the first three in their order, so the last one kept is
    // "c".
    pr.labels = {label("a", "ffffff"), label("b", {}), label("c", "000000"), label("d", {}), label("e", {})};
    const auto texts = PullRequestRowTexts::of(pr, now);
    EXPECT_EQ(texts.number, "#12345"); // no grouping
    EXPECT_EQ(texts.author, "octo");
    EXPECT_EQ(texts.updated, "updated 3 days ago");
    EXPECT_EQ(texts.metaLine(), "octo · updated 3 days ago");
    ASSERT_EQ(texts.labels.size(), 3);
    EXPECT_EQ(texts.labels.last().name, "c");

    // A missing author is shown as "ghost", and a review decision adds a third part to the meta
    // line.
    pr.author.reset();
    pr.reviewDecision = QStringLiteral("CHANGES_REQUESTED");
    EXPECT_EQ(PullRequestRowTexts::of(pr, now).metaLine(), "ghost · updated 3 days ago · Changes requested");

    using Decision = PullRequestRowTexts::Decision;
    EXPECT_EQ(PullRequestRowTexts::decisionOf(QStringLiteral("APPROVED")),
              (Decision{QStringLiteral("Approved"), SystemColor::Green}));
    EXPECT_EQ(PullRequestRowTexts::decisionOf(QStringLiteral("REVIEW_REQUIRED")),
              (Decision{QStringLiteral("Review required"), SystemColor::Orange}));
    // No decision, a null string and a known word in the wrong case all give no decision, so the
    // meta line gets no extra part.
    for (const std::optional<QString>& none :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(u"approved"_s)})
        EXPECT_FALSE(PullRequestRowTexts::decisionOf(none).has_value());
}

TEST(PullRequestRow, ModelAndDelegate) {
    QListView view;
    PullRequestListModel model;
    // The tester listens to the model's signals and aborts the run on an inconsistency. It is
    // attached while the model is still empty so that it also watches the change made by
    // setPullRequests.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setModel(&model);
    // The view is passed as parent and so deletes the delegate; setItemDelegate does not take
    // ownership.
    auto* delegate = new PullRequestRowDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(400, 300);

    // The second title is 200 words of five characters, 1000 in all, far more than two lines hold
    // at a width of 400.
    model.setPullRequests({pullRequest(1), pullRequest(2, u"word "_s.repeated(200))});
    EXPECT_EQ(model.rowOf(2), 1);
    EXPECT_EQ(model.rowOf(3), -1);
    EXPECT_EQ(model.data(model.index(1), PullRequestListModel::NumberRole).toLongLong(), 2);

    // A long title takes two lines, never more.
    QStyleOptionViewItem option;
    // No view is painting here, so the option takes its rect, palette and font metrics from the
    // view by hand.
    option.initFrom(&view);
    const int oneLine = delegate->sizeHint(option, model.index(0)).height();
    const int twoLines = delegate->sizeHint(option, model.index(1)).height();
    // The two rows may differ by exactly one line of the title font, which is the view's font at
    // medium weight. Changing the title's weight in the delegate means changing it here too.
    QFont medium = view.font();
    medium.setWeight(QFont::Medium);
    EXPECT_EQ(twoLines - oneLine, QFontMetrics(medium).height());
    view.show();
    EXPECT_FALSE(view.grab().isNull()); // paints without tripping over anything
}
