#pragma once

#include "help/HelpTopic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The help window's search: which topics a query keeps, and where the selection goes.
namespace HelpSearch {

// The query without leading and trailing white space or line breaks, lowercased (not by locale),
// in Unicode normalisation form C.
QString normalizedQuery(const QString& query);

// The normalised query split at the space character only, so runs of spaces give no empty token.
QStringList tokens(const QString& query);

// The groups in sidebar order with only the topics whose search text contains every token; a group
// that keeps no topic is left out. An empty normalised query keeps every group whole.
QList<HelpTopicGroup> filteredGroups(const QString& query);

// The topic to select after the normalised query changed: none (keep the selection) when nothing
// matches or the selected topic is still listed, else the first topic listed.
std::optional<HelpTopic> selectionAfterQueryChange(HelpTopic selected, const QList<HelpTopicGroup>& filtered);

} // namespace HelpSearch
