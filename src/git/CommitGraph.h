#pragma once

#include "git/GitTypes.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The branch graph beside the history and the rows of the history list. Pure functions over
// values, safe on any thread.
namespace CommitGraph {

// The layout's working lanes: a free slot, or the hash of the commit the lane waits for.
using LaneSlots = QList<std::optional<QString>>;

// One graph row per commit, in the commits' order (newest first, as `git log --date-order`
// prints them). Reads only each commit's hash and parents.
QList<GraphRow> layout(const QList<Commit>& commits);

// The rows of layout() one commit at a time, for a history read while it arrives. The
// commits handed in must stay alive and unchanged while the builder lives (it keeps views of
// their hashes).
class LayoutBuilder {
public:
    LayoutBuilder();
    ~LayoutBuilder();
    LayoutBuilder(const LayoutBuilder&) = delete;
    LayoutBuilder& operator=(const LayoutBuilder&) = delete;

    // Appends the row of the next commit in display order.
    void append(const Commit& commit);
    const QList<GraphRow>& rows() const { return m_rows; }
    QList<GraphRow> takeRows() { return std::move(m_rows); }

private:
    struct State;
    std::unique_ptr<State> m_state;
    QList<GraphRow> m_rows;
};

// The lowest free slot; when none is free, appends one (with colour 0, which the caller
// replaces) and returns its index.
qsizetype allocateLane(LaneSlots& lanes, QList<int>& colors);

// A month header before the first commit of each month (by committer date in the local time
// zone), then one row per commit. graph is what layout() returned for the same commits.
QList<HistoryItem> buildHistoryItems(const QList<Commit>& commits, const QList<GraphRow>& graph);

} // namespace CommitGraph
