#pragma once

// Small text helpers shared by the GitParser sources (not part of its interface).

#include <QChar>
#include <QStringView>
#include <limits>
#include <optional>

namespace GitParser::detail {

// Line feed, vertical tab, form feed, carriage return, NEL and the Unicode line and paragraph separators.
inline bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

inline QStringView trimNewlines(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isNewline(text[begin]))
        ++begin;
    while (end > begin && isNewline(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// An optional sign and ASCII digits spanning the whole text; none otherwise or on overflow.
inline std::optional<qint64> readInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const unsigned digit = u - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
}

inline constexpr qsizetype separatorSize(QChar) {
    return 1;
}
inline constexpr qsizetype separatorSize(QStringView separator) {
    return separator.size();
}

// Calls piece(view) for each piece of text between separators, empty pieces included.
template<typename Separator, typename Fn>
void forEachPiece(QStringView text, Separator separator, Fn&& piece) {
    qsizetype start = 0;
    const qsizetype step = separatorSize(separator);
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) {
            piece(text.sliced(start));
            return;
        }
        piece(text.sliced(start, at - start));
        start = at + step;
    }
}

// Splits at most maxFields - 1 times, keeping empty fields; the last field keeps any further
// separators. Returns the number of fields written to fields.
inline int splitFields(QStringView text, QChar separator, QStringView* fields, int maxFields) {
    int count = 0;
    qsizetype start = 0;
    while (count < maxFields - 1) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            break;
        fields[count++] = text.sliced(start, at - start);
        start = at + 1;
    }
    fields[count++] = text.sliced(start);
    return count;
}

} // namespace GitParser::detail
