/*
 * Converts between raw bytes and UTF-16 text in both directions without losing any byte. decode()
 * walks the input, copying ASCII runs whole, turning each valid sequence into its character and
 * each other byte into one marked unit. encode() does the reverse unit by unit, and fileUrl()
 * builds on it.
 */
#include "platform/LosslessText.h"

namespace LosslessText {

namespace {
constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at data[i], 0 when there is none (shortest form only,
// no surrogates, nothing above U+10FFFF).
qsizetype validSequenceLength(const uchar* data, qsizetype size, qsizetype i, char32_t* code) {
    const uchar lead = data[i];
    qsizetype length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // The mask strips the length bits from the lead byte; minimum is the lowest code that
        // needs this many bytes.
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte cannot start a sequence, 0xC0 and 0xC1 could only start overlong
        // forms, and 0xF5 or more would pass U+10FFFF.
        return 0;
    }
    if (i + length > size)
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const uchar next = data[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}
} // namespace

QString decode(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    // Enough for any input, as no byte yields more than one UTF-16 unit.
    text.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII are the common case.
        qsizetype run = i;
        while (run < size && data[run] < 0x80)
            ++run;
        if (run > i) {
            text += QLatin1StringView(bytes.data() + i, run - i);
            i = run;
            continue;
        }
        char32_t code = 0;
        const qsizetype length = validSequenceLength(data, size, i, &code);
        if (length == 0) {
            text += QChar(char16_t(escapeBase + data[i]));
            // Moves on by one byte only, so the next byte gets its own chance: E2 82 41 becomes
            // U+DCE2, U+DC82 and "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray encode(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        char32_t code = u;
        if (u < 0x80) {
            bytes += char(u);
            continue;
        }
        // The pair is consumed as a whole. Taken alone, the low half of U+10080 (D800 DC80) would
        // look like the escaped byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        } else if (u >= escapeBase + 0x80 && u <= escapeBase + 0xFF) {
            bytes += char(u - escapeBase);
            continue;
        } else if (QChar::isSurrogate(u)) {
            code = 0xFFFD;
        }
        if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
        }
        // The last six bits are written alike for two, three and four bytes.
        bytes += char(0x80 | (code & 0x3F));
    }
    return bytes;
}

QByteArray fileUrl(QStringView absolutePath) {
    return QByteArrayLiteral("file://") + encode(absolutePath).toPercentEncoding("/");
}

} // namespace LosslessText
