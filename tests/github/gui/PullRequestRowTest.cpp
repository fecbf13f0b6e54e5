/*
 * Tests how a pull request becomes a list row: label colours, the state icon's look, the row's
 * texts, the list model and the delegate that paints them. The early tests compare functions with
 * tables of inputs and expected results. The later ones put model and delegate into a real
 * QListView, first to check row heights and then to read painted pixels back from a grab. Rows
 * come from one builder with fixed dates, and relative times are computed against a given moment,
 * so the clock does not matter.
 */
#include "github/gui/PullRequestRow.h"

#include "support/GTestQt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QListView>
#include <QPalette>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Leaves labels and reviewDecision unset, so a test adds just what it is about. updatedAt is
// exactly three days before the moment the Texts test passes as now, which is where its "3 days
// ago" comes from.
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

TEST(GitHubLabelBadge, ColourAndTextByBrightness) {
    // The grays pin the threshold: with equal channels the brightness is the channel value itself,
    // so 0x96 = 150 still gets white text and 0x97 = 151 gets black. The signed rows pin how six
    // characters are read as a number: "+fffff" is 0x0fffff, hence red 0x0f; "-00000" is zero, a
    // valid black; "-00001" is negative and yields no colour.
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
        // A missing colour goes in as a null string, which must be rejected like an empty one.
        // This ties the gray fallback to a failed parse and not to a label that happens to be
        // gray.
        EXPECT_EQ(colorFromHex(c.color.value_or(QString())).has_value(), c.background.isValid())
            << name.toStdString();
    }
    // Six user-perceived characters: a combining mark makes "fffffe" + accent no colour.
    EXPECT_FALSE(colorFromHex(QStringLiteral("fffffe\u0301")).has_value());
}

TEST(PullRequestStateIcon, StateBeforeDraft) {
    // The first two rows have isDraft = true yet expect Merged and Closed: the draft flag counts
    // only once those two states are ruled out. A state in other letter case ends up as Open and
    // is not rejected.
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
    EXPECT_TRUE(PullRequestStateIcon::look(QStringLiteral("OPEN"), true).isSecondary);
    EXPECT_EQ(PullRequestStateIcon::look(QStringLiteral("OPEN"), false).color, SystemColor::Green);
}

TEST(PullRequestRow, Texts) {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2024-03-15T12:00:00Z"), Qt::ISODate);
    PullRequest pr = pullRequest(12345);
    // Five labels go in and the first three come out in order, so the last one kept is "c".
    pr.labels = {label("a", "ffffff"), label("b", {}), label("c", "000000"), label("d", {}), label("e", {})};
    const auto texts = PullRequestRowTexts::of(pr, now);
    EXPECT_EQ(texts.number, "#12345"); // no grouping
    EXPECT_EQ(texts.author, "octo");
    EXPECT_EQ(texts.updated, "updated 3 days ago");
    EXPECT_EQ(texts.metaLine(), "octo · updated 3 days ago");
    ASSERT_EQ(texts.labels.size(), 3);
    EXPECT_EQ(texts.labels.last().name, "c");

    // Without an author the name falls back to "ghost". The decision becomes a third part of the
    // line, which ended after the time while none was set.
    pr.author.reset();
    pr.reviewDecision = QStringLiteral("CHANGES_REQUESTED");
    EXPECT_EQ(PullRequestRowTexts::of(pr, now).metaLine(), "ghost · updated 3 days ago · Changes requested");

    using Decision = PullRequestRowTexts::Decision;
    EXPECT_EQ(PullRequestRowTexts::decisionOf(QStringLiteral("APPROVED")),
              (Decision{QStringLiteral("Approved"), SystemColor::Green}));
    EXPECT_EQ(PullRequestRowTexts::decisionOf(QStringLiteral("REVIEW_REQUIRED")),
              (Decision{QStringLiteral("Review required"), SystemColor::Orange}));
    for (const std::optional<QString>& none :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(u"approved"_s)})
        EXPECT_FALSE(PullRequestRowTexts::decisionOf(none).has_value());
}

TEST(PullRequestRow, ModelAndDelegate) {
    QListView view;
    PullRequestListModel model;
    // Watches the model from here on and aborts at the first inconsistency, so it has to exist
    // before setPullRequests changes the rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setModel(&model);
    // setItemDelegate does not take ownership, so the view is made the parent and deletes the
    // delegate.
    auto* delegate = new PullRequestRowDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(400, 300);

    // The second title is 1000 characters, far more than two lines of a 400 pixel wide view can
    // hold, which puts the cap to the test.
    model.setPullRequests({pullRequest(1), pullRequest(2, u"word "_s.repeated(200))});
    EXPECT_EQ(model.rowOf(2), 1);
    EXPECT_EQ(model.rowOf(3), -1);
    EXPECT_EQ(model.data(model.index(1), PullRequestListModel::NumberRole).toLongLong(), 2);

    // A long title takes two lines, never more.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    const int oneLine = delegate->sizeHint(option, model.index(0)).height();
    const int twoLines = delegate->sizeHint(option, model.index(1)).height();
    QFont medium = view.font();
    medium.setWeight(QFont::Medium);
    // The title is measured in medium weight. The heights must differ by exactly one line of that
    // font, so a third line or another weight with a different line height would show up here.
    EXPECT_EQ(twoLines - oneLine, QFontMetrics(medium).height());
    view.show();
    EXPECT_FALSE(view.grab().isNull()); // paints without tripping over anything
}

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white; each channel is made
// linear before it is weighted. Alpha is ignored.
double luminance(const QColor& color) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The contrast ratio of a colour drawn (with its opacity) on an opaque background.
double contrast(const QColor& color, const QColor& background) {
    // The blend comes first because luminance() does not see opacity. White at half opacity on
    // black is shown as gray 0.5 with a luminance of about 0.21, giving (0.21 + 0.05) / 0.05,
    // about 5.3, where opaque white would give 21.
    const double a = color.alphaF();
    const QColor shown = QColor::fromRgbF(float(a * color.redF() + (1 - a) * background.redF()),
                                          float(a * color.greenF() + (1 - a) * background.greenF()),
                                          float(a * color.blueF() + (1 - a) * background.blueF()));
    const double l1 = luminance(shown), l2 = luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Pixels of the image that are plainly the colour (antialiased edges aside).
int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are summed: 13 off in each makes 39 and counts, 14 off
            // in each makes 42 and does not.
            count += std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                         std::abs(pixel.blue() - color.blue()) <
                     40;
        }
    return count;
}

} // namespace

TEST(PullRequestRow, ASelectedRowKeepsItsTextsAndSymbolsLegible) {
    QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Highlight, QColor(0, 88, 208));
    // A red highlight is the hard case for the red of a decision or a closed icon, which would
    // have little contrast on it.
    QPalette redSelection = light;
    redSelection.setColor(QPalette::Highlight, QColor(200, 30, 30));
    const QList<std::optional<SystemColor>> decisions{std::nullopt, SystemColor::Green, SystemColor::Red,
                                                      SystemColor::Orange};
    const QList<PullRequestStateIcon::Look> looks{
        PullRequestStateIcon::look(u"OPEN"_s, false), PullRequestStateIcon::look(u"OPEN"_s, true),
        PullRequestStateIcon::look(u"CLOSED"_s, false), PullRequestStateIcon::look(u"MERGED"_s, false)};
    for (const QPalette& palette : {light, dark, redSelection}) {
        const QColor selection = palette.color(QPalette::Highlight);
        // As legible as the selection's own text, whatever the palette.
        const double wanted = 0.8 * contrast(palette.color(QPalette::HighlightedText), selection);
        // Each palette runs 16 pairs of decision and look. The decision colour is checked for
        // nullopt too, so it must be legible even when there is no decision.
        for (const auto& decision : decisions)
            for (const auto& look : looks) {
                SCOPED_TRACE(look.accessibilityLabel.toStdString() + " on " + selection.name().toStdString());
                const auto colors = PullRequestRowDelegate::colors(palette, true, decision, look);
                for (const QColor& color :
                     {colors.title, colors.secondary, colors.decision, colors.stateIcon})
                    EXPECT_GE(contrast(color, selection), wanted) << color.name().toStdString();
                EXPECT_TRUE(colors.badgeRing.has_value());
            }
    }
    // Unselected rows keep the decision's and the state's own colours.
    const auto plain = PullRequestRowDelegate::colors(light, false, SystemColor::Red, looks[3]);
    EXPECT_EQ(plain.decision, systemColor(SystemColor::Red, light));
    EXPECT_EQ(plain.stateIcon, systemColor(SystemColor::Purple, light));
    EXPECT_FALSE(plain.badgeRing.has_value());

    // The painted row: "Changes requested" shows in red only while the row is not selected.
    QListView view;
    PullRequestListModel model;
    view.setModel(&model);
    view.setItemDelegate(new PullRequestRowDelegate(&view));
    view.resize(460, 200);
    // The pull request is OPEN and has no labels, so neither the icon nor badges bring a red of
    // their own; the decision text is what the pixel counts are about.
    PullRequest pr = pullRequest(1);
    pr.reviewDecision = u"CHANGES_REQUESTED"_s;
    model.setPullRequests({pr});
    view.show();
    // Resolved against the view's own palette, not the one called light above, so that it is the
    // red the row is painted with.
    const QColor red = systemColor(SystemColor::Red, view.palette());
    const QRect row = view.visualRect(model.index(0));
    EXPECT_GT(pixelsOf(view.viewport()->grab(row).toImage(), red), 0);
    view.selectionModel()->select(model.index(0), QItemSelectionModel::Select);
    EXPECT_EQ(pixelsOf(view.viewport()->grab(row).toImage(), red), 0);
}
