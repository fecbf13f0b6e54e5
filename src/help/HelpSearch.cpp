/*
 * Narrows the manual's topics to those matching a typed query and decides whether the selection
 * has to move. The query is normalised and split into words, each topic's search text is tested
 * against them, and the remaining groups are what selectionAfterQueryChange expects as input.
 */
#include "help/HelpSearch.h"

#include "help/HelpContent.h"

namespace HelpSearch {

QString normalizedQuery(const QString& query) {
    return query.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

QStringList tokens(const QString& query) {
    return normalizedQuery(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QList<HelpTopicGroup> filteredGroups(const QString& query) {
    const QStringList words = tokens(query);
    if (words.isEmpty())
        return helpTopicGroups();
    QList<HelpTopicGroup> result;
    for (const HelpTopicGroup& group : helpTopicGroups()) {
        HelpTopicGroup kept{group.title, {}};
        for (HelpTopic topic : group.topics) {
            const QString text = searchText(topic);
            bool matches = true;
            // Words are plain substrings in any order, so "stash" also finds "stashes".
            for (const QString& word : words)
                matches = matches && text.contains(word);
            if (matches)
                kept.topics << topic;
        }
        if (!kept.topics.isEmpty())
            result << kept;
    }
    return result;
}

std::optional<HelpTopic> selectionAfterQueryChange(HelpTopic selected,
                                                   const QList<HelpTopicGroup>& filtered) {
    if (filtered.isEmpty())
        return std::nullopt;
    for (const HelpTopicGroup& group : filtered)
        if (group.topics.contains(selected))
            return std::nullopt;
    // Both first() calls need a non-empty list; filteredGroups ensures that by dropping groups
    // without topics.
    return filtered.first().topics.first();
}

} // namespace HelpSearch
