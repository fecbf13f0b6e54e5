#include "git/CommitGraph.h"

#include "platform/LocalDates.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QThread>
#include <algorithm>
#include <system_error>
#include <thread>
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

namespace {
// The lanes between two rows. Slot l waits for the commit with id lanes[l] (or is free) and has
// colour colors[l].
struct Walk {
    std::vector<int> lanes, colors;
    int nextColor = 0;
    // Whether a slot was taken, freed or recoloured since the last row's lanes were listed.
    bool lanesChanged = true;
};

// Moves the walk past one commit. With a row, also writes the commit's row; previous is the row
// above it when that one was written by the same walk (its lane list can then be shared).
void step(Walk& walk, int id, const int* parents, size_t parentCount, GraphRow* row,
          const GraphRow* previous) {
    std::vector<int>& lanes = walk.lanes;
    std::vector<int>& colors = walk.colors;

    qsizetype k = laneWaitingFor(lanes, id);
    const bool isNew = k < 0;
    if (isNew) {
        k = allocateSlot(lanes, colors);
        lanes[size_t(k)] = id;
        colors[size_t(k)] = walk.nextColor++;
        walk.lanesChanged = true;
    }
    const int nodeColor = colors[size_t(k)];
    int widest = int(k);

    // At most one piece per slot from above and one per parent. The row's list is sized for that
    // and written in place, then cut to what was written.
    const qsizetype laneCount = qsizetype(lanes.size());
    GraphSegment* first = nullptr;
    GraphSegment* out = nullptr;
    if (row) {
        row->nodeLane = int(k);
        row->nodeColor = nodeColor;
        row->segments.resize(laneCount + qsizetype(parentCount));
        first = out = row->segments.data();
    }

    // Lines from above: lanes waiting for another commit pass through; every lane waiting for
    // this one bends into the node, and all but the node's own lane end there.
    for (qsizetype l = 0; l < laneCount; ++l) {
        const int waitsFor = lanes[size_t(l)];
        if (waitsFor == freeSlot)
            continue;
        widest = std::max(widest, int(l));
        if (l < k || waitsFor != id) {
            if (row)
                *out++ = segment(l, Anchor::Top, l, Anchor::Bottom, colors[size_t(l)]);
            continue;
        }
        if (row && !(isNew && l == k))
            *out++ = segment(l, Anchor::Top, k, Anchor::Middle, colors[size_t(l)]);
        if (l != k) {
            lanes[size_t(l)] = freeSlot;
            walk.lanesChanged = true;
        }
    }

    // Lines to the parents: the node's lane goes on to the first parent; further parents join
    // the lane that already waits for them, or open one.
    if (parentCount == 0) {
        lanes[size_t(k)] = freeSlot;
        walk.lanesChanged = true;
    } else {
        lanes[size_t(k)] = parents[0];
        if (row)
            *out++ = segment(k, Anchor::Middle, k, Anchor::Bottom, nodeColor);
        for (size_t p = 1; p < parentCount; ++p) {
            qsizetype m = laneWaitingFor(lanes, parents[p]);
            if (m < 0) {
                m = allocateSlot(lanes, colors);
                lanes[size_t(m)] = parents[p];
                colors[size_t(m)] = walk.nextColor++;
                walk.lanesChanged = true;
            }
            widest = std::max(widest, int(m));
            if (row)
                *out++ = segment(k, Anchor::Middle, m, Anchor::Bottom, colors[size_t(m)]);
        }
    }

    // Free slots in the middle stay for reuse; trailing ones go at once.
    while (!lanes.empty() && lanes.back() == freeSlot) {
        lanes.pop_back();
        colors.pop_back();
    }
    if (!row)
        return;
    row->segments.resize(out - first);
    row->laneCount = widest + 1;

    // Most commits only hand their lane on to their parent: the lanes below are then those below
    // the previous row, and the two rows share one list.
    if (!walk.lanesChanged && previous) {
        row->lanesAfter = previous->lanesAfter;
        return;
    }
    const qsizetype occupied = qsizetype(lanes.size()) - std::count(lanes.cbegin(), lanes.cend(), freeSlot);
    row->lanesAfter.resize(occupied);
    GraphLane* lane = row->lanesAfter.data();
    for (size_t l = 0; l < lanes.size(); ++l) {
        if (lanes[l] != freeSlot)
            *lane++ = {int(l), colors[l]};
    }
    walk.lanesChanged = false;
}

// A thread of its own for each this many line pieces, up to maxThreads.
constexpr qint64 piecesPerThread = 150'000;
constexpr int maxThreads = 4;
} // namespace

QList<GraphRow> layout(const QList<Commit>& commits) {
    const qsizetype n = commits.size();
    // Every hash as a number, the parents of commit i at parents[parentStart[i]..parentStart[i+1]).
    HashIds ids(n * 2);
    std::vector<int> commitIds, parents, parentStart;
    commitIds.reserve(size_t(n));
    parentStart.reserve(size_t(n) + 1);
    parents.reserve(size_t(n) + size_t(n) / 4);
    for (const Commit& commit : commits) {
        commitIds.push_back(ids(commit.hash));
        parentStart.push_back(int(parents.size()));
        for (const QString& parent : commit.parents)
            parents.push_back(ids(parent));
    }
    parentStart.push_back(int(parents.size()));
    auto stepTo = [&](Walk& walk, qsizetype i, GraphRow* row, const GraphRow* previous) {
        const int from = parentStart[size_t(i)];
        step(walk, commitIds[size_t(i)], parents.data() + from, size_t(parentStart[size_t(i) + 1] - from),
             row, previous);
    };

    // The lanes only depend on the rows above, and writing the rows' lists is most of the work
    // in a wide graph. So a first walk without rows notes the lanes at a few dozen points and
    // how many pieces lie above each; the rows are then written in parts of about equal work,
    // side by side, each part from the lanes noted at its top.
    std::vector<Walk> starts(1);
    std::vector<qsizetype> partStart{0};
    const int threads = std::min(maxThreads, QThread::idealThreadCount());
    if (threads > 1 && n >= 64) {
        constexpr qsizetype points = 32;
        std::vector<Walk> noted;
        std::vector<qsizetype> notedAt;
        std::vector<qint64> piecesAbove;
        Walk walk;
        qint64 pieces = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && i % (n / points) == 0) {
                noted.push_back(walk);
                notedAt.push_back(i);
                piecesAbove.push_back(pieces);
            }
            pieces += qint64(walk.lanes.size()) + 1;
            stepTo(walk, i, nullptr, nullptr);
        }
        const int parts = int(std::clamp<qint64>(pieces / piecesPerThread, 1, threads));
        for (size_t point = 0; point < noted.size() && int(starts.size()) < parts; ++point) {
            if (piecesAbove[point] * parts >= pieces * qint64(starts.size())) {
                starts.push_back(std::move(noted[point]));
                starts.back().lanesChanged = true;
                partStart.push_back(notedAt[point]);
            }
        }
    }
    partStart.push_back(n);

    QList<GraphRow> rows(n);
    GraphRow* const out = rows.data();
    auto writePart = [&](size_t part) {
        Walk walk = std::move(starts[part]);
        for (qsizetype i = partStart[part]; i < partStart[part + 1]; ++i)
            stepTo(walk, i, out + i, i > partStart[part] ? out + i - 1 : nullptr);
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < starts.size(); ++part) {
        try {
            helpers.emplace_back(writePart, part);
        } catch (const std::system_error&) {
            writePart(part); // no thread to be had: this one writes the part itself
        }
    }
    writePart(0);
    for (std::thread& helper : helpers)
        helper.join();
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
