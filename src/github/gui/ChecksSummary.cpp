/*
 * Turns a list of status checks into a headline that unfolds into one row per check. The
 * constructor builds everything once from the list it is given, so new results need a new widget.
 * summary() words the headline and look() maps an outcome to a mark and a colour, while symbol()
 * paints that mark for the headline and the rows alike. After construction, setExpanded() flips
 * the arrow and shows or hides rows that already exist.
 */
#include "github/gui/ChecksSummary.h"

#include "github/gui/PullRequestRow.h"
#include "widgets/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A look without a colour, such as the one for skipped checks, falls back to the palette's
// secondary text colour.
QColor lookColor(const ChecksSummary::Look& look, const QPalette& palette) {
    return look.color ? systemColor(*look.color, palette) : secondaryTextColor(palette);
}
} // namespace

ChecksSummary::ChecksSummary(QList<PullRequestDetail::Check> checks, QWidget* parent)
    : QWidget(parent)
    , m_checks(std::move(checks)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Reads m_checks, since the checks argument was moved from in the initialiser list.
    const Line line = summary(m_checks);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_disclosure = new QToolButton(this);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button shows just an arrow, so the headline serves as its name for screen readers.
    m_disclosure->setAccessibleName(line.text);
    row->addWidget(m_disclosure);
    const int side = fontMetrics().height();
    auto* icon = new QLabel(this);
    icon->setPixmap(symbol(line.look, side, palette(), devicePixelRatioF()));
    row->addWidget(icon);
    auto* text = new QLabel(line.text, this);
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text);
    row->addStretch(1);
    layout->addLayout(row);

    m_list = new QWidget(this);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(4);
    const QFont callout = PullRequestFonts::callout(font());
    // One row per check, by position: checks with equal names are all listed.
    for (const PullRequestDetail::Check& check : m_checks) {
        const Look checkLook = look(check.outcome());
        auto* checkRow = new QHBoxLayout;
        checkRow->setSpacing(6);
        auto* symbol = new QLabel(m_list);
        // The local label named symbol hides the static method, hence the qualified call. The mark
        // is as tall as the callout font, to match the name beside it.
        symbol->setPixmap(
            ChecksSummary::symbol(checkLook, QFontMetrics(callout).height(), palette(), devicePixelRatioF()));
        checkRow->addWidget(symbol);
        auto* name = new QLabel(check.displayName(), m_list);
        name->setTextFormat(Qt::PlainText);
        name->setFont(callout);
        checkRow->addWidget(name);
        checkRow->addStretch(1);
        rows->addLayout(checkRow);
    }
    // Hidden explicitly, so that showing the parent does not show the list too; this agrees with
    // the right arrow and with m_isExpanded starting as false.
    m_list->hide();
    layout->addWidget(m_list);

    connect(m_disclosure, &QToolButton::clicked, this, [this] { setExpanded(!m_isExpanded); });
}

// Keeps the flag, the arrow and the list's visibility in step; changing one of them elsewhere
// would let them disagree.
void ChecksSummary::setExpanded(bool expanded) {
    m_isExpanded = expanded;
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_list->setVisible(expanded);
}

// Failed beats pending, and pending beats passed: with 5 checks of which 1 failed and 2 are
// pending, the text is "1 of 5 checks failed" and the pending ones go unmentioned.
ChecksSummary::Line ChecksSummary::summary(const QList<PullRequestDetail::Check>& checks) {
    qsizetype failed = 0;
    qsizetype pending = 0;
    for (const PullRequestDetail::Check& check : checks) {
        const CheckOutcome outcome = check.outcome();
        failed += outcome == CheckOutcome::Failed;
        pending += outcome == CheckOutcome::Pending;
    }
    const QString total = QString::number(checks.size());
    if (failed >= 1)
        return {look(CheckOutcome::Failed),
                QString::number(failed) + QStringLiteral(" of ") + total + QStringLiteral(" checks failed")};
    // Skipped checks are in neither count but are in the total, so 3 passed and 1 skipped give
    // "All 4 checks passed".
    if (pending == 0)
        return {look(CheckOutcome::Passed),
                QStringLiteral("All ") + total + QStringLiteral(" checks passed")};
    return {look(CheckOutcome::Pending),
            QString::number(pending) + QStringLiteral(" of ") + total + QStringLiteral(" checks pending")};
}

QPixmap ChecksSummary::symbol(const Look& look, int size, const QPalette& palette, qreal devicePixelRatio) {
    // Size in device pixels: 16 at a ratio of 1.5 gives 24. The lower bound of 1 avoids a null
    // pixmap, which cannot be painted on.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = pixels;
    painter.setPen(Qt::NoPen);
    painter.setBrush(lookColor(look, palette));
    // Inset by half a pixel on each side, so the smoothed edge is not cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    // Pen width and mark positions are fractions of s, so the mark scales with the circle: at 24
    // pixels the line is 2.64 wide.
    QPen mark(Qt::white, qMax(1.0, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    // The start of the name decides the mark; a name that matches no branch gets the minus bar.
    if (look.symbol.startsWith(QLatin1String("checkmark"))) {
        const QPointF points[] = {{s * 0.28, s * 0.52}, {s * 0.44, s * 0.67}, {s * 0.72, s * 0.36}};
        painter.drawPolyline(points, 3);
    } else if (look.symbol.startsWith(QLatin1String("xmark"))) {
        painter.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        painter.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
    } else if (look.symbol.startsWith(QLatin1String("clock"))) {
        painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.24));
        painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.7, s * 0.6));
    } else {
        painter.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
    }
    painter.end();
    // Set after painting: until then the ratio is 1 and painter coordinates are plain pixels, as
    // the fractions of s assume.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

ChecksSummary::Look ChecksSummary::look(CheckOutcome outcome) {
    switch (outcome) {
    case CheckOutcome::Passed:
        return {QStringLiteral("checkmark.circle.fill"), SystemColor::Green};
    case CheckOutcome::Failed:
        return {QStringLiteral("xmark.circle.fill"), SystemColor::Red};
    case CheckOutcome::Pending:
        return {QStringLiteral("clock.fill"), SystemColor::Orange};
    case CheckOutcome::Skipped:
        break;
    }
    // Skipped breaks out of the switch to get here: a minus without a colour of its own.
    return {QStringLiteral("minus.circle.fill"), std::nullopt};
}
