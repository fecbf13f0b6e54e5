/*
 * Turns pull requests into list rows and supplies the fonts, colours, symbols and label badges
 * drawn in them. The model holds the entries and hands the delegate a reference to one by row.
 * PullRequestRowTexts words that entry, PullRequestStateIcon and GitHubLabelBadge choose its
 * colours, and the delegate's paint() draws the row without child widgets. sizeHint() and paint()
 * each lay out the title afresh and share no stored result, so a change to a font, gap or width in
 * one must be made in the other, or rows get the wrong height.
 */
#include "github/gui/PullRequestRow.h"

#include "platform/RelativeDates.h"
#include "platform/gui/SymbolIcons.h"
#include "widgets/BadgeLabel.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace PullRequestFonts {
namespace {
// A QFont is sized either in points or in pixels, and the unused measure reads -1, so the scaling
// stays in the unit the base was given in. With a base of 10 points, callout gives 10 * 12 / 13,
// about 9.2 points; with a base of 16 pixels, title3 gives 18.46, rounded to 18. The pixel size is
// kept at 1 or more because QFont refuses zero.
QFont scaled(const QFont& base, qreal points) {
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * points / 13.0);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * points / 13.0)));
    return font;
}
} // namespace

QFont callout(const QFont& base) {
    return scaled(base, 12);
}
QFont title2(const QFont& base) {
    return scaled(base, 17);
}
QFont title3(const QFont& base) {
    return scaled(base, 15);
}
} // namespace PullRequestFonts

namespace {

// Backs both colorFromHex() and GitHubLabelBadge::isLight(), so a text that gives no background
// colour is also the one that counts as not light.
std::optional<QRgb> rgbFromHex(const QString& hex) {
    // Six user-perceived characters, read as an unsigned base-16 number with an optional sign.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, hex);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    if (characters != 6)
        return std::nullopt;
    QStringView digits(hex);
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+'))) {
        digits = digits.mid(1);
    } else if (digits.startsWith(QLatin1Char('-'))) {
        digits = digits.mid(1);
        negative = true;
    }
    // Cannot overflow: a character that passes the tests below is a single ASCII digit or letter,
    // so the count of six above leaves at most six digits, or 0xffffff. "0e8a16" becomes red 14,
    // green 138, blue 22.
    quint32 value = 0;
    for (QChar c : digits) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    // A sign takes up one of the six characters, so "+e8a16" is read from five digits and gives
    // the same colour as "0e8a16". A minus is accepted only in front of zero: "-00000" is black,
    // "-00001" is no colour.
    if (digits.isEmpty() || (negative && value != 0))
        return std::nullopt;
    return qRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor blueBadge() {
    return systemColor(SystemColor::Blue);
}
// Partly transparent, so what lies beneath shows through. That is why paint() refills the inside
// of a badge's ring with the selection colour.
QColor grayBadge() {
    return withAlpha(systemColor(SystemColor::Gray), 0.75);
}

// The weight changes the width of the glyphs, so a title has to be measured in this font as well
// as drawn in it.
QFont mediumFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

// The title laid out in at most two lines, the second elided when the title needs more.
struct TitleLines {
    QStringList lines;
    int height = 0;
};

// Used for measuring by sizeHint() and for drawing by paint(); both must pass the same font and
// width to get the same line count.
TitleLines layoutTitle(const QString& title, const QFont& font, int width) {
    TitleLines result;
    const QFontMetrics metrics(font);
    width = qMax(1, width);
    QTextLayout layout(title, font);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    // createLine() returns an invalid line once the text is used up. Each line needs its width
    // before its length is read, since the width decides where it breaks.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // Even a title that yields no lines keeps one empty line, so the number beside it still has
    // its height.
    if (ranges.isEmpty())
        ranges.append({0, 0});
    // With three or more ranges, the second line is cut from everything after the first line, not
    // from its own range, so the ellipsis comes where the width runs out. With exactly two ranges
    // both are taken as they are.
    for (int i = 0; i < ranges.size() && i < 2; ++i) {
        QString text = title.mid(ranges[i].first, ranges[i].second);
        if (i == 1 && ranges.size() > 2)
            text = metrics.elidedText(title.mid(ranges[i].first), Qt::ElideRight, width);
        // Line breaks inside a title would start new visual lines of their own.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        result.lines << text.trimmed();
    }
    // Counted from the lines kept, not from the ranges: a title that would wrap to five lines is
    // two font heights tall.
    result.height = int(result.lines.size()) * metrics.height();
    return result;
}

} // namespace

std::optional<QColor> colorFromHex(const QString& hex) {
    const auto rgb = rgbFromHex(hex);
    if (!rgb)
        return std::nullopt;
    return QColor::fromRgb(*rgb);
}

// The size is in logical units: 16 at a ratio of 2 asks the icon for 32 pixels. Only the symbol's
// shape matters, as its own colours are replaced.
QPixmap tintedSymbol(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap = symbolIcon(symbolName).pixmap(QSize(pixels, pixels));
    // An icon without a pixmap gives a transparent one of the requested size, so callers can draw
    // the result without a check and simply show nothing.
    if (pixmap.isNull()) {
        pixmap = QPixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
    }
    {
        // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, which
        // tints the symbol and leaves its surroundings clear. The block ends the painter before
        // the pixmap is changed again and returned.
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// PullRequestStateIcon --------------------------------------------------------------------------

PullRequestStateIcon::PullRequestStateIcon(const QString& state, bool isDraft, QWidget* parent)
    : QWidget(parent)
    , m_look(look(state, isDraft)) {
    setAccessibleName(m_look.accessibilityLabel);
    // With a fixed policy the layout keeps to sizeHint(), which is a square one text line high.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The order decides: merged and closed are tested before the draft flag, so a closed draft shows
// as closed. The comparison is exact, and any other state shows as draft or open.
PullRequestStateIcon::Look PullRequestStateIcon::look(const QString& state, bool isDraft) {
    if (state == QLatin1String("MERGED"))
        return {QStringLiteral("arrow.triangle.merge"), SystemColor::Purple, false, tr("Merged")};
    if (state == QLatin1String("CLOSED"))
        return {QStringLiteral("xmark.circle"), SystemColor::Red, false, tr("Closed")};
    if (isDraft)
        return {QStringLiteral("arrow.triangle.pull"), SystemColor::Gray, true, tr("Draft")};
    return {QStringLiteral("arrow.triangle.pull"), SystemColor::Green, false, tr("Open")};
}

QColor PullRequestStateIcon::color(const Look& look, const QPalette& palette) {
    return look.isSecondary ? secondaryTextColor(palette) : systemColor(look.color, palette);
}

void PullRequestStateIcon::paint(QPainter* painter, const QRect& rect, const Look& look,
                                 const QPalette& palette) {
    paint(painter, rect, look, color(look, palette));
}

void PullRequestStateIcon::paint(QPainter* painter, const QRect& rect, const Look& look,
                                 const QColor& color) {
    // Only the height sets the size; the rectangle's width is not looked at. The device's pixel
    // ratio goes into the symbol so that it is sharp on high-density screens.
    const int size = rect.height();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect.topLeft(), tintedSymbol(look.symbol, size, color, ratio));
}

QSize PullRequestStateIcon::sizeHint() const {
    const int side = fontMetrics().height();
    return {side, side};
}

void PullRequestStateIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = qMin(width(), height());
    paint(&painter, QRect(0, 0, side, side), m_look, palette());
}

// GitHubLabelBadge ------------------------------------------------------------------------------

GitHubLabelBadge::GitHubLabelBadge(const GitHubLabel& label, QWidget* parent)
    : BadgeLabel(label.name, background(label), foreground(label), parent) {}

bool GitHubLabelBadge::isLight(const QString& hex) {
    const auto rgb = rgbFromHex(hex);
    if (!rgb)
        return false;
    const double brightness = 0.299 * qRed(*rgb) + 0.587 * qGreen(*rgb) + 0.114 * qBlue(*rgb);
    return brightness > 150;
}

QColor GitHubLabelBadge::background(const GitHubLabel& label) {
    return colorFromHex(label.color.value_or(QString())).value_or(systemColor(SystemColor::Gray));
}

QColor GitHubLabelBadge::foreground(const GitHubLabel& label) {
    return isLight(label.color.value_or(QString())) ? QColor(Qt::black) : QColor(Qt::white);
}

// PullRequestListModel --------------------------------------------------------------------------

PullRequestListModel::PullRequestListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// A reset makes views drop their selection and current row, so an unchanged list is left alone. A
// real change invalidates indexes and the references that pullRequest() returned; callers find an
// entry again by its number with rowOf().
void PullRequestListModel::setPullRequests(const QList<PullRequest>& pullRequests) {
    if (pullRequests == m_pullRequests)
        return;
    beginResetModel();
    m_pullRequests = pullRequests;
    endResetModel();
}

// A linear search; if a number occurred twice, the first row would be returned.
int PullRequestListModel::rowOf(qint64 number) const {
    for (int row = 0; row < m_pullRequests.size(); ++row)
        if (m_pullRequests[row].number == number)
            return row;
    return -1;
}

// A flat list: a valid parent is one of the rows, and rows have no children.
int PullRequestListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_pullRequests.size());
}

QVariant PullRequestListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PullRequest& pullRequest = m_pullRequests.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return pullRequest.title;
    case Qt::AccessibleTextRole: {
        // The row is painted rather than built of widgets, so this sentence is what a screen
        // reader gets, in the form "Title #12, author · updated … · Approved".
        const PullRequestRowTexts texts = PullRequestRowTexts::of(pullRequest, QDateTime::currentDateTime());
        return texts.title + QLatin1Char(' ') + texts.number + QStringLiteral(", ") + texts.metaLine();
    }
    case NumberRole:
        return pullRequest.number;
    default:
        return {};
    }
}

// PullRequestRowTexts ---------------------------------------------------------------------------

PullRequestRowTexts PullRequestRowTexts::of(const PullRequest& pullRequest, const QDateTime& now) {
    PullRequestRowTexts texts;
    texts.title = pullRequest.title;
    texts.number = QLatin1Char('#') + QString::number(pullRequest.number);
    texts.author = GitHubUser::displayName(pullRequest.author);
    texts.updated = QStringLiteral("updated ") + RelativeDates::format(pullRequest.updatedAt, now);
    texts.decision = decisionOf(pullRequest.reviewDecision);
    texts.head = pullRequest.headRefName;
    texts.base = pullRequest.baseRefName;
    texts.labels = pullRequest.labels.mid(0, PullRequestRowDelegate::maxLabels);
    return texts;
}

// A missing decision and an unknown one are treated alike: the row then shows no decision and no
// separator for it.
std::optional<PullRequestRowTexts::Decision>
PullRequestRowTexts::decisionOf(const std::optional<QString>& reviewDecision) {
    const QString value = reviewDecision.value_or(QString());
    if (value == QLatin1String("APPROVED"))
        return Decision{QStringLiteral("Approved"), SystemColor::Green};
    if (value == QLatin1String("CHANGES_REQUESTED"))
        return Decision{QStringLiteral("Changes requested"), SystemColor::Red};
    if (value == QLatin1String("REVIEW_REQUIRED"))
        return Decision{QStringLiteral("Review required"), SystemColor::Orange};
    return std::nullopt;
}

// paint() builds the same line in two pieces to colour the decision separately, so the wording and
// separators there must match these.
QString PullRequestRowTexts::metaLine() const {
    QString line = author + QStringLiteral(" · ") + updated;
    if (decision)
        line += QStringLiteral(" · ") + decision->text;
    return line;
}

// PullRequestRowDelegate ------------------------------------------------------------------------

PullRequestRowDelegate::Colors PullRequestRowDelegate::colors(const QPalette& palette, bool selected,
                                                              const std::optional<SystemColor>& decision,
                                                              const PullRequestStateIcon::Look& look) {
    // A set ring is also the sign for paint() to outline the badges; an unselected row leaves it
    // empty.
    if (selected) {
        const QColor text = palette.color(QPalette::HighlightedText);
        return {text, text, text, text, text};
    }
    const QColor text = palette.color(QPalette::Text);
    return {text, secondaryTextColor(palette),
            decision ? systemColor(*decision, palette) : secondaryTextColor(palette),
            PullRequestStateIcon::color(look, palette), std::nullopt};
}

PullRequestRowDelegate::PullRequestRowDelegate(QListView* view)
    : QStyledItemDelegate(view)
    , m_view(view) {}

// The width right of the icon, inside the padding. A row of 300 with a font height of 16 leaves
// 300 - 16 - 16 - 10 = 258. The minimum of 1 covers a view narrower than its padding.
int PullRequestRowDelegate::textWidth(int rowWidth, const QFont& base) const {
    const int icon = QFontMetrics(base).height();
    return qMax(1, rowWidth - 2 * horizontalPadding - icon - iconSpacing);
}

QSize PullRequestRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The entry is read from the model itself, not through data(), so an index of another model,
    // such as a proxy, gets the standard item instead.
    const auto* model = qobject_cast<const PullRequestListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const PullRequest& pullRequest = model->pullRequest(index.row());
    const QFont base = option.font;
    // The height depends on this width through the title's wrapping, so sizes asked for before the
    // list was resized no longer hold.
    const int rowWidth = m_view ? m_view->viewport()->width() : option.rect.width();
    const int width = textWidth(rowWidth, base);
    const QString number = QLatin1Char('#') + QString::number(pullRequest.number);
    const int numberWidth = QFontMetrics(base).horizontalAdvance(number);
    const TitleLines title = layoutTitle(pullRequest.title, mediumFont(base), width - numberWidth - 8);
    const int meta = QFontMetrics(PullRequestFonts::callout(base)).height();
    // Badges are one line high whatever their text, so a sample text is enough. The fractional
    // height is rounded up so that the row does not cut them off.
    const int badges = qCeil(BadgeLabel::badgeSize(QStringLiteral("Xy"), base).height());
    // With a two-line title of 32, a meta line of 15 and badges of 18, the row is 8 + 32 + 4 + 15
    // + 4 + 18 = 81 high.
    const int height = 2 * verticalPadding + title.height + lineSpacing + meta + lineSpacing + badges;
    return {rowWidth, height};
}

void PullRequestRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto* model = qobject_cast<const PullRequestListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem background = option;
    // Fills in the title from the model, so the text has to be cleared after this call. The style
    // then draws just the item's background and selection, and the row's own texts go on top.
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const PullRequest& pullRequest = model->pullRequest(index.row());
    // Relative dates are worded as of the moment of drawing.
    const PullRequestRowTexts texts = PullRequestRowTexts::of(pullRequest, QDateTime::currentDateTime());
    const bool selected = option.state & QStyle::State_Selected;
    // The colour group the style drew the selection in (an inactive window's is another colour).
    QPalette palette = option.palette;
    // Later colour lookups name no group and so use the current one set here.
    palette.setCurrentColorGroup(!(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                 : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                         : QPalette::Inactive);
    const PullRequestStateIcon::Look look =
        PullRequestStateIcon::look(pullRequest.state, pullRequest.isDraft);
    const Colors colors = PullRequestRowDelegate::colors(
        palette, selected, texts.decision ? std::optional<SystemColor>(texts.decision->color) : std::nullopt,
        look);
    const QColor secondary = colors.secondary;
    const QFont base = option.font;
    const QRect rect = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, 0);

    painter->save();
    const int iconSide = QFontMetrics(base).height();
    PullRequestStateIcon::paint(painter, QRect(rect.left(), rect.top() + 2, iconSide, iconSide), look,
                                colors.stateIcon);

    const int left = rect.left() + iconSide + iconSpacing;
    const int width = textWidth(option.rect.width(), base);
    int y = rect.top();

    // Title and number.
    const QFontMetrics baseMetrics(base);
    const int numberWidth = baseMetrics.horizontalAdvance(texts.number);
    const QFont titleFont = mediumFont(base);
    // The same reserve as in sizeHint(): the number's width and a gap of 8 are kept free on both
    // title lines.
    const TitleLines title = layoutTitle(texts.title, titleFont, width - numberWidth - 8);
    painter->setFont(titleFont);
    painter->setPen(colors.title);
    const QFontMetrics titleMetrics(titleFont);
    for (int i = 0; i < title.lines.size(); ++i)
        painter->drawText(QPoint(left, y + i * titleMetrics.height() + titleMetrics.ascent()),
                          title.lines[i]);
    painter->setFont(base);
    painter->setPen(secondary);
    // Right-aligned, on the baseline of the title's first line, hence the title font's ascent.
    // drawText() with a point takes the baseline, not the top.
    painter->drawText(QPoint(left + width - numberWidth, y + titleMetrics.ascent()), texts.number);
    y += title.height + lineSpacing;

    // Author, age and review decision.
    const QFont callout = PullRequestFonts::callout(base);
    const QFontMetrics calloutMetrics(callout);
    painter->setFont(callout);
    QString plain = texts.author + QStringLiteral(" · ") + texts.updated;
    if (texts.decision)
        plain += QStringLiteral(" · ");
    const int plainWidth = calloutMetrics.horizontalAdvance(plain);
    painter->drawText(QPoint(left, y + calloutMetrics.ascent()),
                      calloutMetrics.elidedText(plain, Qt::ElideRight, width));
    // The author and age come first; the decision gets what is left. With a width of 200 and 150
    // used, it is elided to 50, and at 200 or more it is not drawn.
    if (texts.decision && plainWidth < width) {
        painter->setPen(colors.decision);
        painter->drawText(
            QPoint(left + plainWidth, y + calloutMetrics.ascent()),
            calloutMetrics.elidedText(texts.decision->text, Qt::ElideRight, width - plainWidth));
    }
    y += calloutMetrics.height() + lineSpacing;

    // Branches and the first labels, clipped to the row.
    painter->setClipRect(QRect(left, y, width, option.rect.bottom() - y + 1));
    qreal x = left;
    // A badge coloured like the selection (the head branch's blue) would lose its shape on it.
    // The ring's inside is given back the selection colour, so a see-through badge looks as unringed.
    auto badge = [&](const QString& text, const QColor& background, const QColor& foreground) {
        if (colors.badgeRing) {
            const QRectF tile(QPointF(x, y), BadgeLabel::badgeSize(text, base));
            BadgeLabel::fillTile(painter, tile.adjusted(-1, -1, 1, 1), *colors.badgeRing);
            BadgeLabel::fillTile(painter, tile, palette.color(QPalette::Highlight));
        }
        return BadgeLabel::paint(painter, QPointF(x, y), text, background, foreground, base);
    };
    // The badge is drawn at the current x, then x moves on by what the call returned and a gap of
    // 4. Two rings of 1 still leave 2 between neighbouring badges.
    x += badge(texts.head, blueBadge(), Qt::white) + 4;
    const qreal badgeHeight = BadgeLabel::badgeSize(texts.head, base).height();
    const int arrowSide = QFontMetrics(captionFont(base)).height();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(QPointF(x, y + (badgeHeight - arrowSide) / 2),
                        tintedSymbol(QStringLiteral("arrow.right"), arrowSide, secondary, ratio));
    x += arrowSide + 4;
    x += badge(texts.base, grayBadge(), Qt::white) + 4;
    for (const GitHubLabel& label : texts.labels)
        x += badge(label.name, GitHubLabelBadge::background(label), GitHubLabelBadge::foreground(label)) + 4;
    // Also removes the clip, which would otherwise hide the rows painted next with the same
    // painter.
    painter->restore();
}
