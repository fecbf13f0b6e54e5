/*
 * Recolours button text by editing a copy of the button's palette and setting it back, for the
 * Active and Inactive groups but not the Disabled one.
 */
#include "widgets/ButtonStyles.h"

#include <QPalette>
#include <QPushButton>

void setButtonTextColor(QWidget* button, const QColor& color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    button->setPalette(palette);
}

void setLinkStyle(QPushButton* button) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setButtonTextColor(button, button->palette().color(QPalette::Link));
}
