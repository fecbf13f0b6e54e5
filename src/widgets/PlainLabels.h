#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Texts from git, gh or the user are never read as rich text: these labels and tooltips show them as
// written.

// A plain-text label, wrapping unless told otherwise.
QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps = true);
// A tooltip text ready for QToolTip, which would otherwise guess rich text in names from git.
QString plainTextToolTip(const QString& text);
// Draws the widget's text in the secondary colour.
void setSecondaryStyle(QWidget* widget);
// A symbol followed by wrapping, selectable text, both in one colour: the design's warning,
// failure and success labels.
QWidget* symbolTextLabel(const QString& symbolName, const QString& text, const QColor& color,
                         const QFont& font, QWidget* parent);
