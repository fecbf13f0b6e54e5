/*
 * Empties the system clipboard, then stores the string as its only content.
 */
#include "platform/gui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Clipboard {
void copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}
} // namespace Clipboard
