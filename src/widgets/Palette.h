#pragma once

#include <QColor>

class QPalette;

// The platform's named adaptive colours, in their light or dark variant by the palette.
enum class SystemColor { Blue, Purple, Pink, Orange, Teal, Indigo, Green, Brown, Yellow, Red, Gray };
QColor systemColor(SystemColor color, const QPalette& palette);
QColor systemColor(SystemColor color); // for the application palette
// The dimmed foreground used for secondary texts, and the text colour itself.
QColor secondaryTextColor(const QPalette& palette);
// The colour at that opacity (0 to 1), whatever its own was.
QColor withAlpha(QColor color, qreal alpha);
