#pragma once

#include <QString>

namespace Clipboard {
// Puts one plain-text string on the clipboard, replacing everything that was there (other
// formats included), as a copy command should.
void copyText(const QString& text);
} // namespace Clipboard
