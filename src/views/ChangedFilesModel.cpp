/*
 * Keeps one state per changed file and flattens the files into rows through m_rowStart, a prefix
 * table rebuilt whenever the number of content rows may change. The setters announce their changes
 * with the matching insert, remove or reset calls, and fileForRow() leads from a row back to its
 * file by binary search. Loading is driven from outside: needsDiff() says a fetch is due,
 * markLoading() records its start, and setDiff() or setError() delivers the result. Neither of
 * those two compares generations, so the caller has to do that with generation() first.
 */
#include "views/ChangedFilesModel.h"

#include "widgets/DiffView.h"
#include "widgets/Palette.h"
#include "widgets/StatusBadge.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ChangedFilesModel::ChangedFilesModel(QObject* parent)
    : QAbstractListModel(parent) {}

void ChangedFilesModel::setChanges(const QList<FileChange>& changes) {
    beginResetModel();
    m_changes = changes;
    // m_files runs parallel to m_changes: the same index means the same file in both, so they are
    // replaced together.
    m_files.assign(size_t(changes.size()), FileState());
    m_expandedCount = 0;
    ++m_generation;
    rebuildRowStarts();
    endResetModel();
    emit expansionChanged();
}

// The number of rows below the header. A loaded diff wins over an error, and an empty one still
// takes a row for its message. The order of these tests has to match rowKind(), or rows would be
// counted as one kind and shown as another.
int ChangedFilesModel::contentRows(const FileState& state) const {
    if (!state.expanded)
        return 0;
    if (state.lines)
        return std::max<int>(1, int(state.lines->size()));
    if (state.error || m_showsLoading)
        return 1;
    return 0;
}

// Three files with the second showing four lines give 0, 1, 6, 7. The extra last entry is the row
// count, and it lets rowsOfFile() subtract neighbours for the last file too.
void ChangedFilesModel::rebuildRowStarts() {
    m_rowStart.resize(m_files.size() + 1);
    int row = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        m_rowStart[i] = row;
        row += 1 + contentRows(m_files[i]);
    }
    m_rowStart[m_files.size()] = row;
}

void ChangedFilesModel::setExpanded(int file, bool expanded) {
    if (file < 0 || file >= fileCount())
        return;
    FileState& state = m_files[size_t(file)];
    if (state.expanded == expanded)
        return;
    const int header = headerRow(file);
    const int oldRows = contentRows(state);
    // A copy serves to count the future rows, because the begin call below must come before the
    // real state changes. The list of lines is implicitly shared, so copying is cheap. With the
    // header at row 1 and four loaded lines, rows 2 to 5 are inserted.
    FileState after = state;
    after.expanded = expanded;
    const int newRows = contentRows(after);
    // Only one of the two counts can be non-zero: a collapsed file has no content rows.
    if (newRows > 0)
        beginInsertRows({}, header + 1, header + newRows);
    else if (oldRows > 0)
        beginRemoveRows({}, header + 1, header + oldRows);
    state.expanded = expanded;
    // Makes a failed fetch due again on expansion. The loading flag is left alone, so a fetch
    // still running is not started twice.
    state.attempted = false;
    m_expandedCount += expanded ? 1 : -1;
    // The table must be current before the end call, since views ask for rowCount() as soon as
    // they hear of the change.
    rebuildRowStarts();
    if (newRows > 0)
        endInsertRows();
    else if (oldRows > 0)
        endRemoveRows();
    const QModelIndex headerIndex = index(header);
    emit dataChanged(headerIndex, headerIndex, {ExpandedRole, Qt::AccessibleDescriptionRole});
    emit expansionChanged();
}

void ChangedFilesModel::setAllExpanded(bool expanded) {
    // One reset instead of thousands of insertions.
    beginResetModel();
    for (FileState& state : m_files) {
        // Only files whose state flips may try again; one that was already open and failed is left
        // as it is.
        if (state.expanded != expanded)
            state.attempted = false;
        state.expanded = expanded;
    }
    m_expandedCount = expanded ? fileCount() : 0;
    rebuildRowStarts();
    endResetModel();
    emit expansionChanged();
}

void ChangedFilesModel::setExpandedPaths(const QSet<QString>& paths) {
    beginResetModel();
    m_expandedCount = 0;
    for (int i = 0; i < fileCount(); ++i) {
        FileState& state = m_files[size_t(i)];
        const bool expanded = paths.contains(m_changes.at(i).path);
        if (state.expanded != expanded)
            state.attempted = false;
        state.expanded = expanded;
        m_expandedCount += expanded ? 1 : 0;
    }
    rebuildRowStarts();
    endResetModel();
    emit expansionChanged();
}

void ChangedFilesModel::setShowsStatus(bool shows) {
    if (m_showsStatus == shows)
        return;
    m_showsStatus = shows;
    // The status changes how headers look but not how many rows there are, so a data change is
    // enough. The test avoids building invalid indexes for an empty list.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void ChangedFilesModel::setShowsLoading(bool shows) {
    if (m_showsLoading == shows)
        return;
    // Every expanded file without a diff or an error gains or loses a row, so one reset replaces
    // many separate notices.
    beginResetModel();
    m_showsLoading = shows;
    rebuildRowStarts();
    endResetModel();
}

QStringList ChangedFilesModel::expandedPaths() const {
    QStringList paths;
    for (int i = 0; i < fileCount(); ++i)
        if (m_files[size_t(i)].expanded)
            paths << m_changes.at(i).path;
    return paths;
}

// Like markLoading(), setDiff() and setError(), this indexes m_files directly: the file must lie
// between 0 and fileCount() - 1.
bool ChangedFilesModel::needsDiff(int file) const {
    const FileState& state = m_files[size_t(file)];
    return state.expanded && !state.lines && !state.loading && !state.attempted;
}

// Sends no signal, as neither flag enters contentRows() or rowKind().
void ChangedFilesModel::markLoading(int file) {
    FileState& state = m_files[size_t(file)];
    state.loading = true;
    state.attempted = true;
}

// Expects the state to be changed already while m_rowStart still holds the old layout, so
// rowCount() is right at the begin call. With the header at row 10, going from 1 row to 40 inserts
// rows 12 to 50 and reports row 11 as changed.
void ChangedFilesModel::replaceContentRows(int file, int oldCount) {
    const int header = headerRow(file);
    const int newCount = contentRows(m_files[size_t(file)]);
    const int shared = std::min(oldCount, newCount);
    if (newCount > oldCount) {
        beginInsertRows({}, header + 1 + oldCount, header + newCount);
        rebuildRowStarts();
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, header + 1 + newCount, header + oldCount);
        rebuildRowStarts();
        endRemoveRows();
    }
    if (shared > 0)
        emit dataChanged(index(header + 1), index(header + shared));
}

void ChangedFilesModel::setDiff(int file, const QList<DiffLine>& lines) {
    FileState& state = m_files[size_t(file)];
    const int oldCount = contentRows(state);
    state.loading = false;
    QList<DiffLine> shown;
    shown.reserve(lines.size());
    int width = 0;
    for (const DiffLine& line : lines) {
        // The list's own header row stands for these, so a diff made of nothing else is stored
        // empty and shown as having no content.
        if (line.kind == DiffLine::Kind::FileHeader)
            continue;
        shown << line;
        width = std::max(width, DiffLineRow::width(line));
    }
    // The rows keep the state they had; only an expanded file changes rows.
    if (!state.expanded) {
        // Stored without a signal; setExpanded() inserts the rows later.
        state.lines = std::move(shown);
        state.width = width;
        return;
    }
    // Counted before the change so the removal or insertion names the right rows.
    state.lines = std::move(shown);
    state.width = width;
    replaceContentRows(file, oldCount);
}

void ChangedFilesModel::setError(int file, const QString& message) {
    FileState& state = m_files[size_t(file)];
    const int oldCount = contentRows(state);
    state.loading = false;
    state.error = message;
    // A diff that is already loaded keeps its rows, and the error is only recorded.
    if (state.expanded && !state.lines)
        replaceContentRows(file, oldCount);
}

// Files that were expanded stay so and become due for a fetch again through needsDiff().
void ChangedFilesModel::discardDiffs() {
    beginResetModel();
    for (FileState& state : m_files) {
        state.lines.reset();
        state.error.reset();
        state.loading = false;
        state.attempted = false;
        state.width = 0;
    }
    ++m_generation;
    rebuildRowStarts();
    endResetModel();
}

// With the table 0, 1, 6, 7, row 5 finds the entry 6 at position 2 and so belongs to file 1. The
// last entry is left out of the search because it is the row count, not a file. A negative row or
// an empty list gives -1.
int ChangedFilesModel::fileForRow(int row) const {
    // The last file whose first row is not after the row.
    auto it = std::upper_bound(m_rowStart.begin(), m_rowStart.end() - 1, row);
    return int(it - m_rowStart.begin()) - 1;
}

ChangedFilesModel::RowKind ChangedFilesModel::rowKind(int row) const {
    const int file = fileForRow(row);
    if (row == headerRow(file))
        return RowKind::Header;
    const FileState& state = m_files[size_t(file)];
    if (state.lines)
        return state.lines->isEmpty() ? RowKind::NoContent : RowKind::Line;
    return state.error ? RowKind::Error : RowKind::Loading;
}

// The pointer leads into the stored diff, so it holds only until that diff is replaced or
// discarded or the list of files is set anew.
const DiffLine* ChangedFilesModel::line(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const int file = fileForRow(row);
    const FileState& state = m_files[size_t(file)];
    const int offset = row - headerRow(file) - 1;
    if (!state.lines || offset < 0 || offset >= state.lines->size())
        return nullptr;
    return &state.lines->at(offset);
}

// The table starts as a single 0, so back() is valid before any files are set. A valid parent has
// no children in a flat list.
int ChangedFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowStart.back();
}

QVariant ChangedFilesModel::data(const QModelIndex& index, int role) const {
    // An index that is out of range or from another model stops here, so the lookups below always
    // get a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int file = fileForRow(row);
    const FileChange& change = m_changes.at(file);
    const FileState& state = m_files[size_t(file)];
    const RowKind kind = rowKind(row);
    switch (role) {
    case RowKindRole:
        return int(kind);
    case FileRole:
        return file;
    case ExpandedRole:
        return kind == RowKind::Header ? QVariant(state.expanded) : QVariant();
    case StatusRole:
        return kind == RowKind::Header ? QVariant(int(change.status)) : QVariant();
    case Qt::AccessibleDescriptionRole:
        if (kind == RowKind::Header)
            return state.expanded ? tr("Expanded") : tr("Collapsed");
        return {};
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (kind) {
        case RowKind::Header:
            return pathText(change);
        case RowKind::Line:
            return line(row)->text;
        case RowKind::NoContent:
            return noContentText();
        case RowKind::Error:
            return *state.error;
        case RowKind::Loading:
            return {};
        }
        return {};
    default:
        return {};
    }
}

QString ChangedFilesModel::statusWord(ChangeStatus status) {
    // There is no default case, so a compiler can warn when a status is added without a word.
    switch (status) {
    case ChangeStatus::Added:
        return u"added"_s;
    case ChangeStatus::Modified:
        return u"modified"_s;
    case ChangeStatus::Deleted:
        return u"deleted"_s;
    case ChangeStatus::Renamed:
        return u"renamed"_s;
    case ChangeStatus::Copied:
        return u"copied"_s;
    case ChangeStatus::TypeChanged:
        return u"type changed"_s;
    case ChangeStatus::Unmerged:
        return u"conflict"_s;
    case ChangeStatus::Untracked:
        return u"untracked"_s;
    case ChangeStatus::Unknown:
        break;
    }
    return u"changed"_s;
}

SystemColor ChangedFilesModel::statusColor(ChangeStatus status) {
    // The header's word takes the colour of the status tile.
    return StatusBadge::namedColor(status);
}

QString ChangedFilesModel::pathText(const FileChange& change) {
    if (change.oldPath)
        return *change.oldPath + u" \u2192 "_s + change.path;
    return change.path;
}

// Counts of 3 and 0 give "+3" and "−0", the second with a true minus sign and not a hyphen.
std::optional<std::pair<QString, QString>> ChangedFilesModel::countTexts(const FileChange& change) {
    if (!change.additions || !change.deletions)
        return std::nullopt;
    return std::make_pair(u"+"_s + QString::number(*change.additions),
                          u"\u2212"_s + QString::number(*change.deletions));
}

QString ChangedFilesModel::noContentText() {
    return tr("No content changes");
}
