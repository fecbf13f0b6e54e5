#pragma once

class QColor;
class QPushButton;
class QWidget;

// Gives a button's text the colour (a link's, a destructive action's) while it is enabled; disabled, it
// keeps the style's dimmed text so it does not look pressable.
void setButtonTextColor(QWidget* button, const QColor& color);
// A flat button drawn as a link: link-coloured text while enabled, a pointing-hand cursor.
void setLinkStyle(QPushButton* button);
