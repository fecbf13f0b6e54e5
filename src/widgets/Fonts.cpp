/*
 * Resizes fonts in the unit the base was set in: Qt reports -1 for the other unit, so points are
 * tried first and pixels second.
 */
#include "widgets/Fonts.h"

#include <QFontDatabase>

QFont scaledFont(const QFont& base, qreal factor, std::optional<QFont::Weight> weight) {
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    if (weight)
        font.setWeight(*weight);
    return font;
}

QFont monospacedFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF());
    else if (base.pixelSize() > 0)
        font.setPixelSize(base.pixelSize());
    return font;
}

// A 13-point base gives 10 points, while an 8-point base would give about 6.2 and stops at the
// floor of 7.
QFont captionFont(const QFont& base) {
    QFont font = base;
    // macOS sets captions at 10 points beside a 13-point body text.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(qMax(7.0, base.pointSizeF() * 10.0 / 13.0));
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(9, qRound(base.pixelSize() * 10.0 / 13.0)));
    return font;
}
