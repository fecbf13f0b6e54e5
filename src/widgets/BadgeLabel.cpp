/*
 * Measures and paints a short text on a rounded tile. badgeSize() is the common base: the widget's
 * size hint, its paintEvent() and the static paint() all take their dimensions from it, so
 * measuring and drawing agree as long as they get the same base font. The widget adds what a
 * delegate must handle itself: shortening the text when there is too little room, and the tooltip.
 */
#include "widgets/BadgeLabel.h"

#include "widgets/Fonts.h"
#include "widgets/PlainLabels.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

QFont badgeFont(const QFont& base) {
    QFont font = captionFont(base);
    font.setWeight(QFont::Medium);
    return font;
}

constexpr qreal badgeCornerRadius = 4;
constexpr qreal badgeHorizontalPadding = 5;
constexpr qreal badgeVerticalPadding = 1;

} // namespace

BadgeLabel::BadgeLabel(QString text, QColor background, QColor foreground, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_background(std::move(background))
    , m_foreground(std::move(foreground)) {
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSizeF BadgeLabel::badgeSize(const QString& text, const QFont& base) {
    const QFontMetricsF metrics(badgeFont(base));
    return {metrics.horizontalAdvance(text) + 2 * badgeHorizontalPadding,
            metrics.height() + 2 * badgeVerticalPadding};
}

qreal BadgeLabel::paint(QPainter* painter, const QPointF& topLeft, const QString& text,
                        const QColor& background, const QColor& foreground, const QFont& base) {
    const QSizeF size = badgeSize(text, base);
    const QRectF rect(topLeft, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fillTile(painter, rect, background);
    painter->setFont(badgeFont(base));
    painter->setPen(foreground);
    // Takes off the padding that badgeSize() added, which leaves the text exactly its measured
    // width.
    painter->drawText(rect.adjusted(badgeHorizontalPadding, badgeVerticalPadding, -badgeHorizontalPadding,
                                    -badgeVerticalPadding),
                      Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
    return size.width();
}

QSize BadgeLabel::sizeHint() const {
    // toSize() rounds to nearest, so a width of 30.4 would become 30 and paintEvent() would
    // shorten text that has all the room it asked for. The extra pixel makes it 31.
    return badgeSize(m_text, font()).toSize() + QSize(1, 0);
}

bool BadgeLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        // Shown here rather than by QWidget so that the text passes through plainTextToolTip()
        // first; an empty tooltip takes the default path.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainTextToolTip(toolTip()), this);
        return true;
    }
    return QWidget::event(event);
}

void BadgeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = badgeSize(m_text, font());
    // A row too narrow for its badges squeezes them; end the text in an ellipsis rather than cutting the
    // tile.
    const QString text = size.width() <= width() ? m_text : elidedText(m_text, width(), font());
    // paint() measures the shortened text again, so the tile shrinks with it and keeps both
    // rounded ends.
    paint(&painter, QPointF(0, (height() - size.height()) / 2), text, m_background, m_foreground, font());
}

QString BadgeLabel::elidedText(const QString& text, qreal width, const QFont& base) {
    // Of a width of 60, 50 remain for the text. At 10 or less nothing remains, and the badge is
    // drawn as an empty tile.
    const qreal room = width - 2 * badgeHorizontalPadding;
    if (room <= 0)
        return QString();
    return QFontMetricsF(badgeFont(base)).elidedText(text, Qt::ElideRight, room);
}

void BadgeLabel::fillTile(QPainter* painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, badgeCornerRadius, badgeCornerRadius);
    painter->fillPath(path, color);
}
