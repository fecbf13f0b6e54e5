#include "widgets/Divider.h"

#include <QColor>
#include <QFrame>
#include <QPalette>

QFrame* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QFrame* hairlineDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.12f);
    // The line is drawn in the foreground role, which is Text on a text background.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    line->setPalette(palette);
    return line;
}
