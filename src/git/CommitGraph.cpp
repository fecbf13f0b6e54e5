#include "git/CommitGraph.h"

#include "platform/LocalDates.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace CommitGraph {

namespace {
using Anchor = GraphSegment::Anchor;

GraphSegment segment(qsizetype fromLane, Anchor fromAnchor, qsizetype toLane, Anchor toAnchor, int color) {
    return {int(fromLane), fromAnchor, int(toLane), toAnchor, color};
}

// Hashes as small numbers: equal hashes get equal ids, so the lane scans compare integers.
// Keys view the commits' strings, which outlive the table.
class HashIds {
public:
    explicit HashIds(qsizetype expected) { m_ids.reserve(expected); }

    int operator()(const QString& hash) {
        auto it = m_ids.constFind(QStringView(hash));
        if (it == m_ids.constEnd())
            it = m_ids.insert(QStringView(hash), int(m_ids.size()));
        return *it;
    }

private:
    QHash<QStringView, int> m_ids;
};

constexpr int freeSlot = -1;

// The lowest slot waiting for id, or -1.
qsizetype laneWaitingFor(const std::vector<int>& lanes, int id) {
    const auto found = std::find(lanes.cbegin(), lanes.cend(), id);
    return found == lanes.cend() ? -1 : found - lanes.cbegin();
}

// The lowest free slot, or a new one at the end (its colour set by the caller).
qsizetype allocateSlot(std::vector<int>& lanes, std::vector<int>& colors) {
    const auto free = std::find(lanes.cbegin(), lanes.cend(), freeSlot);
    if (free != lanes.cend())
        return free - lanes.cbegin();
    lanes.push_back(freeSlot);
    colors.push_back(0);
    return qsizetype(lanes.size()) - 1;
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
    HashIds ids(commits.size() * 2);
    // Slot l waits for the commit with id lanes[l] (or is free) and has colour colors[l].
    std::vector<int> lanes, colors;
    std::vector<int> parents;
    int nextColor = 0;
    // Whether a slot was taken, freed or recoloured since the previous row's lanes were listed.
    bool lanesChanged = true;

    for (const Commit& commit : commits) {
        GraphRow row;
        const int id = ids(commit.hash);
        parents.clear();
        for (const QString& parent : commit.parents)
            parents.push_back(ids(parent));

        qsizetype k = laneWaitingFor(lanes, id);
        const bool isNew = k < 0;
        if (isNew) {
            k = allocateSlot(lanes, colors);
            lanes[size_t(k)] = id;
            colors[size_t(k)] = nextColor++;
            lanesChanged = true;
        }
        row.nodeLane = int(k);
        row.nodeColor = colors[size_t(k)];
        int widest = row.nodeLane;

        // At most one piece per slot from above and one per parent. The row's list is sized for
        // that and written in place, then cut to what was written.
        const qsizetype laneCount = qsizetype(lanes.size());
        row.segments.resize(laneCount + qsizetype(parents.size()));
        GraphSegment* const first = row.segments.data();
        GraphSegment* out = first;

        // Lines from above: lanes waiting for another commit pass through; every lane waiting
        // for this one bends into the node, and all but the node's own lane end there.
        for (qsizetype l = 0; l < laneCount; ++l) {
            const int waitsFor = lanes[size_t(l)];
            if (waitsFor == freeSlot)
                continue;
            widest = std::max(widest, int(l));
            if (l < k || waitsFor != id) {
                *out++ = segment(l, Anchor::Top, l, Anchor::Bottom, colors[size_t(l)]);
                continue;
            }
            if (!(isNew && l == k))
                *out++ = segment(l, Anchor::Top, k, Anchor::Middle, colors[size_t(l)]);
            if (l != k) {
                lanes[size_t(l)] = freeSlot;
                lanesChanged = true;
            }
        }

        // Lines to the parents: the node's lane goes on to the first parent; further parents
        // join the lane that already waits for them, or open one.
        if (parents.empty()) {
            lanes[size_t(k)] = freeSlot;
            lanesChanged = true;
        } else {
            lanes[size_t(k)] = parents.front();
            *out++ = segment(k, Anchor::Middle, k, Anchor::Bottom, row.nodeColor);
            for (size_t p = 1; p < parents.size(); ++p) {
                qsizetype m = laneWaitingFor(lanes, parents[p]);
                if (m < 0) {
                    m = allocateSlot(lanes, colors);
                    lanes[size_t(m)] = parents[p];
                    colors[size_t(m)] = nextColor++;
                    lanesChanged = true;
                }
                widest = std::max(widest, int(m));
                *out++ = segment(k, Anchor::Middle, m, Anchor::Bottom, colors[size_t(m)]);
            }
        }
        row.segments.resize(out - first);

        // Free slots in the middle stay for reuse; trailing ones go at once.
        while (!lanes.empty() && lanes.back() == freeSlot) {
            lanes.pop_back();
            colors.pop_back();
        }

        // Most commits only hand their lane on to their parent: the lanes below are then those
        // below the previous row, and the two rows share one list.
        if (!lanesChanged && !rows.isEmpty()) {
            row.lanesAfter = rows.constLast().lanesAfter;
        } else {
            const qsizetype occupied =
                qsizetype(lanes.size()) - std::count(lanes.cbegin(), lanes.cend(), freeSlot);
            row.lanesAfter.resize(occupied);
            GraphLane* lane = row.lanesAfter.data();
            for (size_t l = 0; l < lanes.size(); ++l) {
                if (lanes[l] != freeSlot)
                    *lane++ = {int(l), colors[l]};
            }
            lanesChanged = false;
        }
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
