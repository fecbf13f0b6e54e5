#include "git/CommitGraph.h"

#include "platform/LocalDates.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

namespace CommitGraph {

namespace {
using Anchor = GraphSegment::Anchor;

GraphSegment segment(qsizetype fromLane, Anchor fromAnchor, qsizetype toLane, Anchor toAnchor, int color) {
    return {int(fromLane), fromAnchor, int(toLane), toAnchor, color};
}

// The lowest slot waiting for hash, or -1.
qsizetype laneWaitingFor(const LaneSlots& lanes, const QString& hash, qsizetype from = 0) {
    for (qsizetype i = from; i < lanes.size(); ++i) {
        if (lanes[i] && *lanes[i] == hash)
            return i;
    }
    return -1;
}

class MonthTitles {
public:
    MonthTitles() { m_locale.setNumberOptions(QLocale::OmitGroupSeparator); }

    // The month standing alone (not the genitive form some languages use inside a full date).
    QString operator()(const QDate& date) const {
        if (!date.isValid())
            return {};
        const QString text = m_locale.standaloneMonthName(date.month(), QLocale::LongFormat) + u' ' +
                             m_locale.toString(date.year());
        return m_locale.toUpper(text);
    }

private:
    QLocale m_locale;
};
} // namespace

qsizetype allocateLane(LaneSlots& lanes, QList<int>& colors) {
    const auto free = std::find_if(lanes.cbegin(), lanes.cend(), [](const auto& slot) { return !slot; });
    if (free != lanes.cend())
        return free - lanes.cbegin();
    lanes.append(std::nullopt);
    colors.append(0);
    return lanes.size() - 1;
}

QList<GraphRow> layout(const QList<Commit>& commits) {
    QList<GraphRow> rows;
    rows.reserve(commits.size());
    LaneSlots lanes;
    QList<int> colors;
    int nextColor = 0;

    for (const Commit& commit : commits) {
        GraphRow row;

        qsizetype k = laneWaitingFor(lanes, commit.hash);
        const bool isNew = k < 0;
        if (isNew) {
            k = allocateLane(lanes, colors);
            lanes[k] = commit.hash;
            colors[k] = nextColor++;
        }
        row.nodeLane = int(k);
        row.nodeColor = colors[k];
        // At most one line per slot from above and one per parent: one allocation per row.
        row.segments.reserve(lanes.size() + commit.parents.size());

        // Lines from above: lanes waiting for another commit pass through; every lane waiting
        // for this one bends into the node, and all but the node's own lane end there.
        for (qsizetype l = 0; l < lanes.size(); ++l) {
            if (!lanes[l])
                continue;
            if (l < k || *lanes[l] != commit.hash) {
                row.segments.append(segment(l, Anchor::Top, l, Anchor::Bottom, colors[l]));
                continue;
            }
            if (!(isNew && l == k))
                row.segments.append(segment(l, Anchor::Top, k, Anchor::Middle, colors[l]));
            if (l != k)
                lanes[l].reset();
        }

        // Lines to the parents: the node's lane goes on to the first parent; further parents
        // join the lane that already waits for them, or open one.
        if (commit.parents.isEmpty()) {
            lanes[k].reset();
        } else {
            lanes[k] = commit.parents.first();
            row.segments.append(segment(k, Anchor::Middle, k, Anchor::Bottom, row.nodeColor));
            for (qsizetype p = 1; p < commit.parents.size(); ++p) {
                const QString& parent = commit.parents[p];
                qsizetype m = laneWaitingFor(lanes, parent);
                if (m < 0) {
                    m = allocateLane(lanes, colors);
                    lanes[m] = parent;
                    colors[m] = nextColor++;
                }
                row.segments.append(segment(k, Anchor::Middle, m, Anchor::Bottom, colors[m]));
            }
        }

        // Free slots in the middle stay for reuse; trailing ones go at once.
        while (!lanes.isEmpty() && !lanes.last()) {
            lanes.removeLast();
            colors.removeLast();
        }

        row.lanesAfter.reserve(lanes.size());
        for (qsizetype l = 0; l < lanes.size(); ++l) {
            if (lanes[l])
                row.lanesAfter.append({int(l), colors[l]});
        }

        int widest = row.nodeLane;
        for (const GraphSegment& s : std::as_const(row.segments))
            widest = std::max({widest, s.fromLane, s.toLane});
        row.laneCount = widest + 1;

        rows.append(std::move(row));
    }
    return rows;
}

QList<HistoryItem> buildHistoryItems(const QList<Commit>& commits, const QList<GraphRow>& graph) {
    QList<HistoryItem> items;
    items.reserve(commits.size() + 24);
    const MonthTitles title;
    const LocalDates local;
    int previousKey = 0;

    for (qsizetype i = 0; i < commits.size(); ++i) {
        const Commit& commit = commits[i];
        // Months are those of the system time zone; an invalid date reads as year 0, month 0.
        const QDate date = local.date(commit.committerDate);
        const int key = date.isValid() ? date.year() * 100 + date.month() : 0;
        if (i == 0 || key != previousKey) {
            QList<GraphLane> lanes;
            if (i > 0 && i - 1 < graph.size())
                lanes = graph[i - 1].lanesAfter;
            items.append(HistoryItem::month(QStringLiteral("month-") + QString::number(i), title(date),
                                            std::move(lanes)));
        }
        previousKey = key;
        items.append(HistoryItem::commit(i, commit.hash));
    }
    return items;
}

} // namespace CommitGraph
