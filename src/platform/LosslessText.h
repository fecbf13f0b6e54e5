#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text that carries any bytes, for file names (and other names) that travel from git's output
// back to its command line or to the file system.
//
// Git prints paths as the bytes the file system holds, which need not be UTF-8. Decoding them
// with replacement would turn a file named with the byte 0xff into "\uFFFD", the same text as a
// file really named "\uFFFD", and every later operation would act on that other file. Here valid
// UTF-8 decodes as usual and each byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC00 + byte (U+DC80..U+DCFF), which valid UTF-8 never yields; encode() maps those back. So
// the text round-trips exactly, distinct bytes stay distinct texts (and distinct ids), and a view
// that shows the text shows a replacement glyph where the odd byte is.
//
// Every argument of a child process and every path the program hands to the file system goes
// through encode(), so texts without such surrogates are plain UTF-8 as before.
namespace LosslessText {

QString decode(QByteArrayView bytes);
// Lone surrogates outside U+DC80..U+DCFF (never made by decode) become U+FFFD.
QByteArray encode(QStringView text);

// A file: URL for the path whose percent-encoding holds the path's exact bytes.
QByteArray fileUrl(QStringView absolutePath);

} // namespace LosslessText
