/*
 * Compares PlatformText::shortcut, given a shortcut in glyphs, with the native text QKeySequence
 * makes of the same keys. The expected side is computed, not written out, so it follows the
 * platform the test runs on.
 */
#include "platform/PlatformText.h"
#include "support/GTestQt.h"

#include <QKeySequence>
#include <gtest/gtest.h>
#include <utility>

// The text layer works without QtGui; this holds it to what QKeySequence shows in menus.
TEST(PlatformShortcutTest, GlyphShortcutsReadAsTheMenusShowThem) {
    // Qt::CTRL stands for ⌘ and Qt::META for ⌃, as Qt maps them on macOS.
    const QList<std::pair<QString, QKeyCombination>> cases = {
        {"⌘O", Qt::CTRL | Qt::Key_O},
        {"⌘R", Qt::CTRL | Qt::Key_R},
        {"⇧⌘F", Qt::CTRL | Qt::SHIFT | Qt::Key_F},
        {"⇧⌘P", Qt::CTRL | Qt::SHIFT | Qt::Key_P},
        {"⇧⌘U", Qt::CTRL | Qt::SHIFT | Qt::Key_U},
        {"⇧⌘B", Qt::CTRL | Qt::SHIFT | Qt::Key_B},
        {"⇧⌘S", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"⌘↩", Qt::CTRL | Qt::Key_Return},
        {"⌘,", Qt::CTRL | Qt::Key_Comma},
        {"⌘?", Qt::CTRL | Qt::Key_Question},
        {"⌥⌘⎋", Qt::CTRL | Qt::ALT | Qt::Key_Escape},
        {"⌃⇧⌘↓", Qt::META | Qt::CTRL | Qt::SHIFT | Qt::Key_Down},
    };
    for (const auto& [glyphs, combination] : cases)
        EXPECT_EQ(PlatformText::shortcut(glyphs),
                  QKeySequence(combination).toString(QKeySequence::NativeText))
            << glyphs.toStdString();
}
