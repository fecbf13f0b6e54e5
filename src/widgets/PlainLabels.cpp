/*
 * Builds labels and tooltips that show their text literally, and colours label text through the
 * widget's own palette. The symbol row uses the plain label for its text.
 */
#include "widgets/PlainLabels.h"

#include "platform/gui/SymbolIcons.h"
#include "widgets/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// The paragraph makes the tooltip rich text in every case; escaping then keeps angle brackets
// visible, and the pre style keeps spaces and line breaks.
QString plainTextToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setSecondaryStyle(QWidget* widget) {
    QPalette palette = widget->palette();
    // The alpha is set, not multiplied, so a second call on the same widget does not fade it
    // further.
    const QColor secondary = secondaryTextColor(palette);
    // On a text background (a Base-coloured pane) a label draws with the Text role, not WindowText.
    palette.setColor(QPalette::WindowText, secondary);
    palette.setColor(QPalette::Text, secondary);
    widget->setPalette(palette);
}

QWidget* symbolTextLabel(const QString& symbolName, const QString& text, const QColor& color,
                         const QFont& font, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The icon is a square one text line high, so at the top it stays beside the first line of
    // wrapped text.
    const int extent = QFontMetrics(font).height();
    auto* icon = new QLabel(row);
    icon->setPixmap(tintedSymbolIcon(symbolName, color).pixmap(extent, extent));
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = plainLabel(text, row);
    label->setObjectName(QStringLiteral("text"));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 1);
    return row;
}
