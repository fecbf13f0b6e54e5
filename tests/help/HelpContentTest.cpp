/*
 * Pins the built-in help book: its shape, the exact shortcut tables, the style of its prose and
 * the text that searching works on. The tests read the content through sections() or searchText(),
 * walking from topics to sections to blocks. Counts are exact, so adding or removing a section or
 * block means updating the numbers here. Shortcut keys are compared only off macOS, while the
 * structure and the markup rules are checked on every platform.
 */
#include "help/HelpContent.h"

#include "support/GTestQt.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {
using Kind = HelpBlock::Kind;

// Every prose text of a topic: paragraphs, tips, warnings, steps and bullets.
QStringList prose(HelpTopic topic) {
    QStringList texts;
    // Shortcut blocks have no texts and so add nothing. Section headings are left out too; a test
    // that wants them adds them itself.
    for (const HelpSection& section : sections(topic))
        for (const HelpBlock& block : section.blocks)
            texts << block.texts;
    return texts;
}
} // namespace

TEST(HelpContentTest, TheBookHasItsSectionsAndBlocksOfEachKind) {
    // Indexed by int(topic), so the order must follow the enum's values and a new topic needs an
    // entry of its own. The 13 entries add up to 46, the total expected below.
    const QList<int> sectionsPerTopic{5, 4, 3, 3, 3, 3, 3, 2, 4, 4, 4, 3, 5};
    std::map<Kind, int> blocks;
    int sectionCount = 0;
    QStringList headless;
    int longestSteps = 0;
    int longestBullets = 0;
    for (HelpTopic topic : allHelpTopics()) {
        const auto& article = sections(topic);
        EXPECT_EQ(article.size(), sectionsPerTopic[int(topic)]) << rawValue(topic).toStdString();
        sectionCount += article.size();
        for (qsizetype i = 0; i < article.size(); ++i) {
            if (!article[i].heading) {
                EXPECT_EQ(i, 0) << "only a topic's first section may lack a heading";
                headless << rawValue(topic);
            }
            EXPECT_FALSE(article[i].blocks.isEmpty());
            for (const HelpBlock& block : article[i].blocks) {
                ++blocks[block.kind];
                if (block.kind == Kind::Steps)
                    longestSteps = std::max(longestSteps, int(block.texts.size()));
                if (block.kind == Kind::Bullets)
                    longestBullets = std::max(longestBullets, int(block.texts.size()));
                // Together these two lines let the kind decide which list is filled: a Shortcuts
                // block has rows and no texts, any other kind has texts and no rows.
                EXPECT_EQ(block.kind == Kind::Shortcuts, block.texts.isEmpty());
                EXPECT_EQ(block.kind == Kind::Shortcuts, !block.shortcuts.isEmpty());
            }
        }
    }
    EXPECT_EQ(sectionCount, 46);
    // The map has an entry only for a kind that was met, so a kind that vanished from the book
    // fails as a missing key and an added one as an extra key.
    EXPECT_EQ(blocks, (std::map<Kind, int>{{Kind::Paragraph, 33},
                                           {Kind::Steps, 7},
                                           {Kind::Bullets, 17},
                                           {Kind::Shortcuts, 3},
                                           {Kind::Tip, 4},
                                           {Kind::Warning, 3}}));
    EXPECT_EQ(headless, QStringList({"gettingStarted", "history", "committing", "stashes", "conflicts",
                                     "remotes", "pullRequests", "gitHubAccount"}));
    EXPECT_EQ(longestSteps, 4);
    EXPECT_EQ(longestBullets, 6);
    EXPECT_EQ(sections(HelpTopic::Branches)[1].blocks[1].texts.size(), 6);
}

TEST(HelpContentTest, TheShortcutsTopicIsThreeTablesAndNoProse) {
    const auto& article = sections(HelpTopic::Shortcuts);
    // tables[0] to tables[2] are read below, so a wrong number of sections has to stop the test
    // here.
    ASSERT_EQ(article.size(), 3);
    EXPECT_TRUE(prose(HelpTopic::Shortcuts).isEmpty());
    QList<QList<HelpShortcut>> tables;
    QStringList headings;
    for (const HelpSection& section : article) {
        headings << section.heading.value_or("(none)");
        ASSERT_EQ(section.blocks.size(), 1);
        tables << section.blocks[0].shortcuts;
    }
    EXPECT_EQ(headings, QStringList({"Repository", "Working", "App"}));
#ifndef Q_OS_MACOS
    EXPECT_EQ(tables[0], (QList<HelpShortcut>{{"Ctrl+O", "Open repository", "openRepository"},
                                              {"Ctrl+R", "Refresh", "refresh"},
                                              {"Ctrl+Shift+F", "Fetch", "fetch"},
                                              {"Ctrl+Shift+P", "Pull", "pull"},
                                              {"Ctrl+Shift+U", "Push", "push"},
                                              {"Ctrl+Shift+B", "New branch", "newBranch"},
                                              {"Ctrl+Shift+S", "Stash changes", "stashChanges"}}));
    EXPECT_EQ(tables[1], (QList<HelpShortcut>{{"Ctrl+Return", "Commit (in Working Copy)", "commit"},
                                              {"↑ ↓", "Move through the commit list", ""},
                                              {"Double-click", "Stage or unstage a file", ""}}));
    EXPECT_EQ(tables[2], (QList<HelpShortcut>{{"Ctrl+,", "Settings (GitHub account)", "settings"},
                                              {"Ctrl+Shift+/, F1", "Pindrel Help", "pindrelHelp"}}));
#endif
}

// The prose is hand-written inline Markdown: markers pair up, there are no links or line breaks,
// and every shortcut it names is a row of the shortcut table.
TEST(HelpContentTest, ProseIsPlainInlineMarkdownInThePlatformsWords) {
    QStringList tableKeys;
    for (const HelpSection& section : sections(HelpTopic::Shortcuts))
        for (const HelpShortcut& row : section.blocks[0].shortcuts)
            tableKeys << row.keys;
    // Captures a shortcut written in parentheses with at least one modifier: "(Ctrl+R)" gives
    // "Ctrl+R". The capture must equal the whole keys string of a row, so "Ctrl+Shift+/, F1" is
    // not found by naming just its first half, and a bare "(F1)" is not looked at.
    const QRegularExpression named(QStringLiteral("\\(((?:Meta\\+|Ctrl\\+|Alt\\+|Shift\\+)+[^)\\s]+)\\)"));
    int namedShortcuts = 0;
    for (HelpTopic topic : allHelpTopics()) {
        QStringList texts = prose(topic);
        // Headings are held to the same rules as the prose.
        for (const HelpSection& section : sections(topic))
            if (section.heading)
                texts << *section.heading;
        for (const QString& text : texts) {
            const std::string context = rawValue(topic).toStdString() + ": " + text.toStdString();
            // An odd count means that a marker was opened and not closed.
            EXPECT_EQ(text.count("**") % 2, 0) << context;
            EXPECT_EQ(text.count('`') % 2, 0) << context;
            EXPECT_FALSE(text.contains('\n')) << context;
            // These two characters join a Markdown link's text to its target.
            EXPECT_FALSE(text.contains("](")) << context;
            EXPECT_FALSE(text.contains("...")) << "an ellipsis is one character: " << context;
#ifndef Q_OS_MACOS
            for (const char* mac : {"Finder", "Terminal", "brew ", "keychain", "macOS", "Mac ", "⌘", "⇧"})
                EXPECT_FALSE(text.contains(QString::fromUtf8(mac))) << context;
            auto matches = named.globalMatch(text);
            while (matches.hasNext()) {
                const QString keys = matches.next().captured(1);
                ++namedShortcuts;
                EXPECT_TRUE(tableKeys.contains(keys)) << keys.toStdString() << " in " << context;
            }
#endif
        }
    }
#ifndef Q_OS_MACOS
    // A floor on the matches: without it the loop above would pass just as well if the pattern
    // found nothing.
    EXPECT_GE(namedShortcuts, 8);
    EXPECT_TRUE(prose(HelpTopic::GettingStarted).first().startsWith("Pindrel is a desktop application"));
#endif
}

TEST(HelpContentTest, SearchTextIsEveryTextOfTheTopicLowercased) {
    const QString text = searchText(HelpTopic::Troubleshooting);
    EXPECT_TRUE(text.startsWith("troubleshooting fixes for common problems. “doesn’t appear to be a git "
                                "repository” the folder is not inside"))
        << text.toStdString();
    // Markup stays in the search text, so the backticks are part of what a query can match.
    EXPECT_TRUE(text.contains("`git init`"));
    EXPECT_EQ(text, text.toLower());
    const QString shortcuts = searchText(HelpTopic::Shortcuts);
    // The space on either side shows that the pieces are joined with a separator and a heading
    // does not run into its neighbours.
    EXPECT_TRUE(shortcuts.contains(" repository ")) << "headings are searched";
    EXPECT_TRUE(shortcuts.contains("stash changes"));
#ifndef Q_OS_MACOS
    EXPECT_TRUE(shortcuts.contains("ctrl+shift+f fetch"));
#endif
    EXPECT_FALSE(searchText(HelpTopic::History).contains("keyboard")) << "related topics are not searched";
}
