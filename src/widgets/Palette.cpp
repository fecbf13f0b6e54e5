/*
 * Picks colours from a light and dark table by the lightness of a palette's window colour, and
 * dims colours through their alpha. The table is read by the enum's numeric value, so its rows
 * must stay in the order of SystemColor.
 */
#include "widgets/Palette.h"

#include <QApplication>
#include <QPalette>
#include <array>

namespace {

struct ColorPair {
    QRgb light;
    QRgb dark;
};

// The macOS system colours, which the design names; indexed by SystemColor.
constexpr std::array<ColorPair, 11> systemColors{{
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},     // pink
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},     // indigo
    {qRgb(40, 205, 65), qRgb(50, 215, 75)},     // green
    {qRgb(162, 132, 94), qRgb(172, 142, 104)},  // brown
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},    // yellow
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
    {qRgb(142, 142, 147), qRgb(152, 152, 157)}, // gray
}};

// Lightness runs from 0 to 255 and is split at the middle: 127 counts as dark, 128 as light.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor systemColor(SystemColor color, const QPalette& palette) {
    const ColorPair& pair = systemColors[size_t(color)];
    return QColor::fromRgb(isDark(palette) ? pair.dark : pair.light);
}

// The palette is read at the call, so a colour the caller keeps does not follow a later theme
// change.
QColor systemColor(SystemColor color) {
    return systemColor(color, QApplication::palette());
}

QColor secondaryTextColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::Text), 0.55);
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}
