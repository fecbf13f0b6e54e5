#pragma once

#include <QStringView>

// How much of the text to keep when it is cut to at most max UTF-16 units: one unit less where
// the cut would part a surrogate pair, so no character is shown half.
inline qsizetype cutLength(QStringView text, qsizetype max) {
    if (text.size() <= max)
        return text.size();
    return max > 0 && text.at(max - 1).isHighSurrogate() ? max - 1 : max;
}

// The characters of the text, counting a surrogate pair as one.
inline qsizetype characterCount(QStringView text) {
    qsizetype pairs = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 1; i < size; ++i)
        pairs += text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
    return size - pairs;
}
