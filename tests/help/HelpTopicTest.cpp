/*
 * Pins the fixed facts about each help topic: its raw value, title, symbol, related topics and
 * group, along with their order. One table drives the main test, and its row positions are
 * compared with the enum values, so the order of the rows matters. The other tests check the way
 * back from raw value to topic, that the groups together make up the whole book, and the tooltip
 * built from a title.
 */
#include "help/HelpTopic.h"

#include "support/GTestQt.h"

#include <gtest/gtest.h>

namespace {
// Turns topics into their raw strings, so that expected lists can be written as plain text and a
// failure prints names.
QStringList rawValues(const QList<HelpTopic>& topics) {
    QStringList result;
    for (HelpTopic topic : topics)
        result << rawValue(topic);
    return result;
}
} // namespace

TEST(HelpTopic, AllTopicsInBookOrderWithTheirTexts) {
    struct Row {
        const char* raw;
        const char* title;
        const char* symbol;
        QStringList related;
        const char* group;
    };
    // Row i describes the topic whose enum value is i. The related topics are compared as lists,
    // so their order counts as well.
    const QList<Row> table{
        {"gettingStarted", "Getting Started", "sparkles", {"history", "committing", "remotes"}, "Basics"},
        {"history",
         "Browsing History",
         "clock.arrow.circlepath",
         {"commitDetails", "branches", "shortcuts"},
         "Basics"},
        {"commitDetails", "Commit Details", "doc.text.magnifyingglass", {"history", "undoing"}, "Basics"},
        {"committing",
         "Committing Changes",
         "checkmark.circle",
         {"undoing", "conflicts", "remotes"},
         "Making Changes"},
        {"branches",
         "Branches and Tags",
         "arrow.triangle.branch",
         {"remotes", "conflicts", "pullRequests"},
         "Making Changes"},
        {"stashes", "Stashes", "tray.full", {"committing", "conflicts"}, "Making Changes"},
        {"conflicts",
         "Resolving Conflicts",
         "exclamationmark.triangle",
         {"committing", "undoing", "branches"},
         "Making Changes"},
        {"undoing",
         "Undoing Changes",
         "arrow.uturn.backward",
         {"committing", "commitDetails", "remotes"},
         "Making Changes"},
        {"remotes",
         "Fetch, Pull and Push",
         "arrow.up.arrow.down",
         {"gitHubAccount", "conflicts", "troubleshooting"},
         "Collaborating"},
        {"pullRequests",
         "Pull Requests",
         "arrow.triangle.pull",
         {"gitHubAccount", "branches", "remotes"},
         "Collaborating"},
        {"gitHubAccount",
         "GitHub Account",
         "person.crop.circle",
         {"pullRequests", "remotes", "troubleshooting"},
         "Collaborating"},
        {"shortcuts", "Keyboard Shortcuts", "keyboard", {"gettingStarted", "history"}, "Reference"},
        {"troubleshooting",
         "Troubleshooting",
         "wrench.and.screwdriver",
         {"gitHubAccount", "remotes", "conflicts"},
         "Reference"},
    };
    const QList<HelpTopic>& topics = allHelpTopics();
    // Stops here on a mismatch, because the loop takes its length from the table and indexes
    // topics with it.
    ASSERT_EQ(topics.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const HelpTopic topic = topics[i];
        // Adds the raw value to each failure in this pass, which otherwise would not say which row
        // it came from.
        SCOPED_TRACE(table[i].raw);
        // Ties the enum's numeric values to book order, with no gaps: the first topic is 0 and the
        // last of the thirteen is 12.
        EXPECT_EQ(int(topic), i);
        EXPECT_EQ(rawValue(topic), table[i].raw);
        EXPECT_EQ(title(topic), table[i].title);
        EXPECT_EQ(symbolName(topic), table[i].symbol);
        EXPECT_EQ(rawValues(relatedTopics(topic)), table[i].related);
        EXPECT_FALSE(relatedTopics(topic).contains(topic));
        EXPECT_EQ(groupTitle(topic), table[i].group);
        // The table has no summaries; each is only required to exist, and two are compared in full
        // after the loop.
        EXPECT_FALSE(summary(topic).isEmpty());
    }
    EXPECT_EQ(summary(HelpTopic::CommitDetails),
              "Inspect a commit\u2019s metadata, changed files, diffs and tree.");
    EXPECT_EQ(summary(HelpTopic::Shortcuts), "Every keyboard shortcut in Pindrel.");
}

TEST(HelpTopic, MadeFromItsExactRawValueOnly) {
    for (HelpTopic topic : allHelpTopics())
        EXPECT_EQ(helpTopicFromRawValue(rawValue(topic)), topic);
    // Near misses of real raw values: wrong case, a space before or after, a title, and a
    // hyphenated form. None is trimmed or case-folded into a match.
    for (const char* text : {"", "GettingStarted", "gettingstarted", " gettingStarted", "gettingStarted ",
                             "Getting Started", "pull-requests"})
        EXPECT_FALSE(helpTopicFromRawValue(text)) << text;
}

TEST(HelpTopic, GroupsListEveryTopicOnceInBookOrder) {
    const QList<HelpTopicGroup>& groups = helpTopicGroups();
    QStringList titles;
    QList<HelpTopic> concatenated;
    for (const HelpTopicGroup& group : groups) {
        titles << group.title;
        concatenated << group.topics;
    }
    EXPECT_EQ(titles, (QStringList{"Basics", "Making Changes", "Collaborating", "Reference"}));
    // Titles alone would not show a topic placed in the wrong group, so the largest group is
    // spelled out.
    EXPECT_EQ(rawValues(groups[1].topics),
              (QStringList{"committing", "branches", "stashes", "conflicts", "undoing"}));
    // Equality with the full list shows three things at once: no topic is missing, none is in two
    // groups, and joining the groups (3 + 5 + 3 + 2 topics) keeps book order.
    EXPECT_EQ(concatenated, allHelpTopics());
}

TEST(HelpTopic, HelpButtonToolTip) {
    EXPECT_EQ(helpButtonToolTip(HelpTopic::Conflicts), "Help: Resolving Conflicts");
}
