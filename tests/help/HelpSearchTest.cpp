#include "help/HelpSearch.h"

#include "support/GTestQt.h"

#include <gtest/gtest.h>
#include <utility>

using namespace HelpSearch;

namespace {
using T = HelpTopic;

QList<HelpTopic> listed(const QString& query) {
    QList<HelpTopic> topics;
    for (const HelpTopicGroup& group : filteredGroups(query))
        topics << group.topics;
    return topics;
}
} // namespace

TEST(HelpSearchTest, QueriesKeepTheTopicsWhoseTextHasEveryToken) {
    const QList<std::pair<QString, QList<HelpTopic>>> cases = {
        {"", allHelpTopics()},
        {"   ", allHelpTopics()},
        {"\n\n", allHelpTopics()},
        {"keyboard", {T::Shortcuts}}, // a title linked from other topics matches only its own topic
        {"KEYBOARD", {T::Shortcuts}},
        {"  keyboard  ", {T::Shortcuts}},
        {"force-with-lease", {T::Remotes}},
        {"lease   force", {T::Remotes}}, // tokens in any order, runs of spaces are one break
        {"doesn’t appear", {T::Troubleshooting}},
        {"`gh`", {T::GitHubAccount}},
        {"xyzzy", {}},
        {"keyboard xyzzy", {}}, // every token must match within the topic
    };
    for (const auto& [query, topics] : cases)
        EXPECT_EQ(listed(query), topics) << query.toStdString();

    // A token matches inside a word: "pull" finds "pulling".
    EXPECT_TRUE(listed("pull").contains(T::GettingStarted));
    EXPECT_TRUE(listed("pulling").contains(T::GettingStarted));
    // Groups without a kept topic are left out; the others keep their order.
    const auto groups = filteredGroups("keyboard");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].title, "Reference");
    EXPECT_EQ(filteredGroups(""), helpTopicGroups());
}

TEST(HelpSearchTest, QueriesAreNormalisedBeforeTheyAreSplit) {
    EXPECT_EQ(normalizedQuery(" \t Fetch  Push\n"), "fetch  push");
    EXPECT_EQ(tokens("fetch  push"), tokens("fetch push"));
    EXPECT_EQ(tokens(" a\tb  c "), QStringList({"a\tb", "c"})); // only the space character splits
    EXPECT_EQ(normalizedQuery(QString::fromUtf8("Cafe\xcc\x81")), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(normalizedQuery("Ärger"), "ärger");
}

TEST(HelpSearchTest, TheSelectionMovesOnlyWhenTheQueryHidesIt) {
    // Stashes selected; a query matching only other groups selects the first listed topic.
    const auto others = filteredGroups("keyboard");
    EXPECT_EQ(selectionAfterQueryChange(T::Stashes, others), T::Shortcuts);
    // A listed selection stays even when other topics come first.
    const auto many = filteredGroups("stash");
    ASSERT_GT(many.first().topics.size(), 0);
    EXPECT_NE(many.first().topics.first(), T::Stashes);
    EXPECT_EQ(selectionAfterQueryChange(T::Stashes, many), std::nullopt);
    // Nothing matches: the selection stays.
    EXPECT_EQ(selectionAfterQueryChange(T::Stashes, filteredGroups("xyzzy")), std::nullopt);
}
