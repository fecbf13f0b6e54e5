#include "git/CommitGraph.h"

#include "platform/LocalDates.h"

#include <QDate>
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
// An open-addressing table over views of the commits' strings, which outlive it; object names
// are random, so their first characters spread them well enough.
class HashIds {
public:
    explicit HashIds(qsizetype expected) {
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        m_slots.resize(capacity);
    }

    int operator()(const QString& hash) {
        const QStringView key(hash);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = spread(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.id < 0) {
                if (m_count * 2 >= m_slots.size()) {
                    grow();
                    return (*this)(hash);
                }
                slot = {key, int(m_count++)};
                return slot.id;
            }
            if (slot.key == key)
                return slot.id;
        }
    }

private:
    struct Slot {
        QStringView key;
        int id = -1;
    };

    static size_t spread(QStringView key) {
        // FNV-1a over the first 16 characters and the length.
        size_t h = 14695981039346656037ull ^ size_t(key.size());
        const qsizetype n = std::min<qsizetype>(key.size(), 16);
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ key[i].unicode()) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id < 0)
                continue;
            size_t i = spread(slot.key) & mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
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

// Moves the walk past one commit and writes the commit's row; previous is the row above it
// (its lane list can then be shared).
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
    row->nodeLane = int(k);
    row->nodeColor = nodeColor;
    row->segments.resize(laneCount + qsizetype(parentCount));
    GraphSegment* const first = row->segments.data();
    GraphSegment* out = first;

    // Lines from above: lanes waiting for another commit pass through; every lane waiting for
    // this one bends into the node, and all but the node's own lane end there. (No lane left of
    // the node's waits for it.)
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
            *out++ = segment(k, Anchor::Middle, m, Anchor::Bottom, colors[size_t(m)]);
        }
    }

    // Free slots in the middle stay for reuse; trailing ones go at once.
    while (!lanes.empty() && lanes.back() == freeSlot) {
        lanes.pop_back();
        colors.pop_back();
    }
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

} // namespace

struct LayoutBuilder::State {
    HashIds ids{1024};
    Walk walk;
    std::vector<int> parents;
};

LayoutBuilder::LayoutBuilder()
    : m_state(std::make_unique<State>()) {}

LayoutBuilder::~LayoutBuilder() = default;

void LayoutBuilder::append(const Commit& commit) {
    State& state = *m_state;
    const int id = state.ids(commit.hash);
    state.parents.clear();
    for (const QString& parent : commit.parents)
        state.parents.push_back(state.ids(parent));
    m_rows.emplaceBack();
    const qsizetype i = m_rows.size() - 1;
    GraphRow* const rows = m_rows.data();
    step(state.walk, id, state.parents.data(), state.parents.size(), rows + i,
         i > 0 ? rows + i - 1 : nullptr);
}

QList<GraphRow> layout(const QList<Commit>& commits) {
    LayoutBuilder builder;
    for (const Commit& commit : commits)
        builder.append(commit);
    return builder.takeRows();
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
