#include "widgets/AvatarView.h"

#include "support/GTestQt.h"
#include "widgets/Palette.h"

#include <gtest/gtest.h>

TEST(AvatarView, InitialsFromTheFirstTwoWords) {
    const std::pair<QString, QString> cases[] = {
        {"Ada Lovelace", "AL"},
        {"Ada", "A"},
        {"Jean-Luc Picard", "JL"},    // the halves of a hyphenated first name
        {"  grace   hopper  ", "GH"}, // runs of blanks make no words
        {"a.b_c d", "AB"},
        {" ._-\t\n", "?"},
        {"", "?"},
        {QString::fromUtf8("\xC3\xA9lodie Dupont"), QString::fromUtf8("\xC3\x89"
                                                                      "D")},  // é
        {QString::fromUtf8("e\xCC\x81mile"), QString::fromUtf8("E\xCC\x81")}, // e + combining acute
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(AvatarView::initials(name), initials) << name.toStdString();
}

TEST(AvatarView, ColourFollowsTheEmailWhateverItsCase) {
    EXPECT_EQ(AvatarView::colorSeed("ab"), 97u + 98u);
    // Scalar values, not UTF-16 units: U+1F600 counts once with its full value.
    EXPECT_EQ(AvatarView::colorSeed(QString::fromUcs4(U"\U0001F600")), 0x1F600u);
    EXPECT_EQ(AvatarView::color("Ada@Example.COM"), AvatarView::color("ada@example.com"));
    // 'a' is 97, which is entry 1 of the palette (purple); 'h' is 104, entry 0 (blue).
    EXPECT_EQ(AvatarView::color("A"), systemColor(SystemColor::Purple));
    EXPECT_EQ(AvatarView::color("h"), systemColor(SystemColor::Blue));

    AvatarView avatar("Ada Lovelace", "ada@example.com", 24);
    EXPECT_EQ(avatar.accessibleName(), "Ada Lovelace");
    EXPECT_EQ(avatar.sizeHint(), QSize(24, 24));
}
