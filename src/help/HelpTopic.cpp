/*
 * Keeps the fixed facts about each help topic in one table and answers the lookups from it. A
 * topic's enum value is its row number, so the table, the list of all topics and the sidebar
 * groups share one order. Titles, summaries and group names are stored as English source texts and
 * go through the translator, while raw values and symbol names are returned as they stand. The
 * topic list and the groups are built on first use and then kept.
 */
#include "help/HelpTopic.h"

#include <QCoreApplication>
#include <array>

namespace {
using T = HelpTopic;

// rawValue and symbolName are read as Latin-1 and should stay ASCII. The title, summary and group
// are source texts for translate(), which reads UTF-8, so they may hold characters such as the
// curly apostrophe.
struct TopicInfo {
    const char* rawValue;
    const char* title;
    const char* symbolName;
    const char* summary;
    QList<HelpTopic> related;
    const char* group;
};

// Indexed by the topic's ordinal.
const std::array<TopicInfo, 13>& topicTable() {
    // Rows must follow the order of the enum: History has the value 1 and reads the second row. A
    // new topic needs its row at the same position and a larger array size; with a row too few the
    // code still compiles and the last row holds null pointers. Rows of one group must stay
    // adjacent, because helpTopicGroups opens a new group whenever the name changes.
    static const std::array<TopicInfo, 13> table{{
        {"gettingStarted",
         "Getting Started",
         "sparkles",
         "Open a repository and find your way around the window.",
         {T::History, T::Committing, T::Remotes},
         "Basics"},
        {"history",
         "Browsing History",
         "clock.arrow.circlepath",
         "Read the commit list, the branch graph and the ref badges.",
         {T::CommitDetails, T::Branches, T::Shortcuts},
         "Basics"},
        {"commitDetails",
         "Commit Details",
         "doc.text.magnifyingglass",
         "Inspect a commit\u2019s metadata, changed files, diffs and tree.",
         {T::History, T::Undoing},
         "Basics"},
        {"committing",
         "Committing Changes",
         "checkmark.circle",
         "Stage files and record them in a new commit.",
         {T::Undoing, T::Conflicts, T::Remotes},
         "Making Changes"},
        {"branches",
         "Branches and Tags",
         "arrow.triangle.branch",
         "Create, switch, merge, rebase and delete branches and tags.",
         {T::Remotes, T::Conflicts, T::PullRequests},
         "Making Changes"},
        {"stashes",
         "Stashes",
         "tray.full",
         "Set work aside temporarily and bring it back later.",
         {T::Committing, T::Conflicts},
         "Making Changes"},
        {"conflicts",
         "Resolving Conflicts",
         "exclamationmark.triangle",
         "Finish or abort a merge, rebase, cherry-pick or revert that stopped on conflicts.",
         {T::Committing, T::Undoing, T::Branches},
         "Making Changes"},
        {"undoing",
         "Undoing Changes",
         "arrow.uturn.backward",
         "Discard, amend, revert or reset when something went wrong.",
         {T::Committing, T::CommitDetails, T::Remotes},
         "Making Changes"},
        {"remotes",
         "Fetch, Pull and Push",
         "arrow.up.arrow.down",
         "Keep your branches in sync with a remote such as GitHub.",
         {T::GitHubAccount, T::Conflicts, T::Troubleshooting},
         "Collaborating"},
        {"pullRequests",
         "Pull Requests",
         "arrow.triangle.pull",
         "Review, comment on, check out, merge and create pull requests.",
         {T::GitHubAccount, T::Branches, T::Remotes},
         "Collaborating"},
        {"gitHubAccount",
         "GitHub Account",
         "person.crop.circle",
         "Sign in to GitHub for pull requests and HTTPS pushes.",
         {T::PullRequests, T::Remotes, T::Troubleshooting},
         "Collaborating"},
        {"shortcuts",
         "Keyboard Shortcuts",
         "keyboard",
         "Every keyboard shortcut in Pindrel.",
         {T::GettingStarted, T::History},
         "Reference"},
        {"troubleshooting",
         "Troubleshooting",
         "wrench.and.screwdriver",
         "Fixes for common problems.",
         {T::GitHubAccount, T::Remotes, T::Conflicts},
         "Reference"},
    }};
    return table;
}

const TopicInfo& info(HelpTopic topic) {
    // There is no range check, so the value must be one of the enum's cases.
    return topicTable()[size_t(topic)];
}
} // namespace

const QList<HelpTopic>& allHelpTopics() {
    static const QList<HelpTopic> topics = [] {
        QList<HelpTopic> list;
        // Turns each row index back into its topic, from 0 for GettingStarted to 12 for
        // Troubleshooting, so the list follows the table's size.
        for (size_t i = 0; i < topicTable().size(); ++i)
            list.append(HelpTopic(i));
        return list;
    }();
    return topics;
}

std::optional<HelpTopic> helpTopicFromRawValue(const QString& raw) {
    for (HelpTopic topic : allHelpTopics()) {
        // The comparison is case-sensitive: "gitHubAccount" is found, "githubaccount" is not.
        if (raw == QLatin1String(info(topic).rawValue))
            return topic;
    }
    return std::nullopt;
}

QString rawValue(HelpTopic topic) {
    return QString::fromLatin1(info(topic).rawValue);
}

QString title(HelpTopic topic) {
    // Without a matching translation in the "HelpTopic" context the English text from the table is
    // returned.
    return QCoreApplication::translate("HelpTopic", info(topic).title);
}

QString symbolName(HelpTopic topic) {
    return QString::fromLatin1(info(topic).symbolName);
}

QString summary(HelpTopic topic) {
    return QCoreApplication::translate("HelpTopic", info(topic).summary);
}

const QList<HelpTopic>& relatedTopics(HelpTopic topic) {
    return info(topic).related;
}

QString groupTitle(HelpTopic topic) {
    return QCoreApplication::translate("HelpTopic", info(topic).group);
}

QString helpButtonToolTip(HelpTopic topic) {
    // The pattern is translated apart from the title that fills it; untranslated, History gives
    // "Help: Browsing History".
    return QCoreApplication::translate("HelpTopic", "Help: %1").arg(title(topic));
}

const QList<HelpTopicGroup>& helpTopicGroups() {
    // Built once, so the group titles keep the language of the first call, whereas title() and
    // summary() translate on each call.
    static const QList<HelpTopicGroup> groups = [] {
        QList<HelpTopicGroup> result;
        for (HelpTopic topic : allHelpTopics()) {
            const QString group = groupTitle(topic);
            // Only the last group is compared. GettingStarted opens "Basics", the next two topics
            // join it, and Committing opens "Making Changes". The empty check comes first because
            // last() needs an element.
            if (result.isEmpty() || result.last().title != group)
                result.append({group, {}});
            result.last().topics.append(topic);
        }
        return result;
    }();
    return groups;
}
