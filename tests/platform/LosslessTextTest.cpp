/*
 * Checks that LosslessText turns bytes into a QString and back without loss, even where they
 * aren't valid UTF-8, and that file URLs carry the same bytes. A byte that doesn't decode becomes
 * a lone low surrogate, 0xDC00 plus the byte, which encode turns back into that byte.
 */
#include "platform/LosslessText.h"

#include <gtest/gtest.h>

namespace {

// Builds a text from UTF-16 code units, lone surrogates included.
QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (char16_t code : codes)
        text += QChar(code);
    return text;
}

TEST(LosslessText, EveryByteSequenceRoundTripsAndValidUtf8DecodesAsUsual) {
    // A bad sequence is kept byte by byte: ED A0 80 gives three units, not the one surrogate it
    // spells. The NUL case passes its length, since a plain C string would end at the NUL.
    const struct {
        QByteArray bytes;
        QString text; // what decode gives
    } cases[] = {
        {"plain/path.txt", QStringLiteral("plain/path.txt")},
        {"t\xc3\xa4st \xe2\x82\xac \xf0\x9f\x98\x80", QStringLiteral("täst € \U0001F600")},
        {"\xef\xbf\xbd", QStringLiteral("\uFFFD")},
        {"\xff.txt", QString(QChar(0xDCFF)) + QStringLiteral(".txt")},
        // Overlong forms, encoded surrogates, values above U+10FFFF and cut sequences are not UTF-8.
        {"\xc0\xaf", units({0xDCC0, 0xDCAF})},
        {"\xed\xa0\x80", units({0xDCED, 0xDCA0, 0xDC80})},
        {"\xf4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"a\xe2\x82", units({u'a', 0xDCE2, 0xDC82})},
        {"\xf0\x9f\x98\x80\xff", QStringLiteral("\U0001F600") + QChar(0xDCFF)},
        {QByteArray("\0x", 2), units({0, u'x'})},
    };
    for (const auto& c : cases) {
        const QString decoded = LosslessText::decode(c.bytes);
        EXPECT_EQ(decoded, c.text) << c.bytes.toHex().toStdString();
        EXPECT_EQ(LosslessText::encode(decoded), c.bytes) << c.bytes.toHex().toStdString();
    }
    // Every single byte and every pair of bytes survives.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const QByteArray bytes{char(a), char(b)};
            ASSERT_EQ(LosslessText::encode(LosslessText::decode(bytes)), bytes)
                << bytes.toHex().toStdString();
        }
}

TEST(LosslessText, LoneSurrogatesThatDecodeNeverMakesEncodeAsReplacement) {
    // 0xDC10 would stand for the byte 0x10, but that is valid ASCII, which decodes to itself. So
    // both surrogates become U+FFFD, the bytes EF BF BD. The letter a has its own literal because
    // directly after \xbd it would be read as another hex digit.
    EXPECT_EQ(LosslessText::encode(units({0xD800, u'a', 0xDC10})), QByteArray("\xef\xbf\xbd"
                                                                              "a"
                                                                              "\xef\xbf\xbd"));
}

TEST(LosslessText, FileUrlsPercentEncodeTheExactBytes) {
    EXPECT_EQ(LosslessText::fileUrl(LosslessText::decode("/r/read me/\xff\xc3\xa4.txt")),
              QByteArray("file:///r/read%20me/%FF%C3%A4.txt"));
}

} // namespace
