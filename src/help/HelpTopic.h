#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The topics of the help book, in the order the book lists them. The raw value of a topic
// (its case name, e.g. "gettingStarted") is also its identity.
enum class HelpTopic {
    GettingStarted,
    History,
    CommitDetails,
    Committing,
    Branches,
    Stashes,
    Conflicts,
    Undoing,
    Remotes,
    PullRequests,
    GitHubAccount,
    Shortcuts,
    Troubleshooting,
};

// All topics in book order.
const QList<HelpTopic>& allHelpTopics();
// The topic whose raw value is exactly `raw`; none for any other text.
std::optional<HelpTopic> helpTopicFromRawValue(const QString& raw);

QString rawValue(HelpTopic topic);
// Shown in the sidebar, the article header, related-topic links and the help button's tooltip.
QString title(HelpTopic topic);
// The symbol name shown beside the title (mapped to a theme icon by the platform layer).
QString symbolName(HelpTopic topic);
// One sentence shown under the article title.
QString summary(HelpTopic topic);
// The links at the end of the article; never the topic itself, not symmetric.
const QList<HelpTopic>& relatedTopics(HelpTopic topic);
// The title of the sidebar group the topic belongs to.
QString groupTitle(HelpTopic topic);
// The help button's tooltip: "Help: " followed by the topic's title.
QString helpButtonToolTip(HelpTopic topic);

// A sidebar group; its title is its identity.
struct HelpTopicGroup {
    QString title;
    QList<HelpTopic> topics;
    bool operator==(const HelpTopicGroup&) const = default;
};

// The four sidebar groups in order; together they list every topic once, in book order.
const QList<HelpTopicGroup>& helpTopicGroups();

Q_DECLARE_METATYPE(HelpTopic)
