#pragma once

#include "git/GitTypes.h"
#include "widgets/Palette.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <optional>
#include <vector>

// The changed files of one commit as one flat list: a header row per file and, below an
// expanded file, the rows of its diff (or one row for "No content changes", its error or its
// progress). A commit can change tens of thousands of files, so rows are computed from a prefix
// table, never stored one by one.
//
// It also holds which files are expanded and what their diffs loaded; the diffs belong to the
// rows, so discardDiffs() drops them (with a new generation, so late results are refused) while
// the expansion stays.
class ChangedFilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { Header, Line, NoContent, Error, Loading };
    enum Role {
        RowKindRole = Qt::UserRole + 1,
        FileRole,     // index of the row's file
        ExpandedRole, // header rows
        StatusRole,   // header rows: int(ChangeStatus)
    };

    explicit ChangedFilesModel(QObject* parent = nullptr);

    // New files, all collapsed and without diffs.
    void setChanges(const QList<FileChange>& changes);
    const QList<FileChange>& changes() const { return m_changes; }
    int fileCount() const { return int(m_changes.size()); }
    const FileChange& change(int file) const { return m_changes.at(file); }

    // Expansion.
    bool isExpanded(int file) const { return m_files[size_t(file)].expanded; }
    void setExpanded(int file, bool expanded);
    void toggleExpanded(int file) { setExpanded(file, !isExpanded(file)); }
    int expandedCount() const { return m_expandedCount; }
    // Some files, and every one of them expanded.
    bool allExpanded() const { return !m_changes.isEmpty() && m_expandedCount == fileCount(); }
    void setAllExpanded(bool expanded);
    QStringList expandedPaths() const;
    // Expands exactly the files with these paths (a list that keeps its expansion by path when
    // its entries are replaced).
    void setExpandedPaths(const QSet<QString>& paths);

    // Whether headers show the status word and tile (a commit's files do; a list without
    // statuses turns them off).
    bool showsStatus() const { return m_showsStatus; }
    void setShowsStatus(bool shows);
    // Whether an expanded file with neither a diff nor an error shows a progress row; a list
    // whose one shared fetch failed turns it off so such files show only their header.
    bool showsLoading() const { return m_showsLoading; }
    void setShowsLoading(bool shows);

    // Diff state of a file.
    bool hasDiff(int file) const { return m_files[size_t(file)].lines.has_value(); }
    const std::optional<QString>& errorMessage(int file) const { return m_files[size_t(file)].error; }
    bool isLoading(int file) const { return m_files[size_t(file)].loading; }
    // A fetch is due: expanded, nothing loaded, none running and none tried since it was expanded
    // (a failure is retried on the next expansion, not on every scroll).
    bool needsDiff(int file) const;
    void markLoading(int file);
    // Stores a result of the current generation; a file collapsed meanwhile keeps it for later.
    void setDiff(int file, const QList<DiffLine>& lines);
    void setError(int file, const QString& message);
    void discardDiffs();
    quint64 generation() const { return m_generation; }
    // The widest line of the file's loaded diff, in pixels.
    int contentWidth(int file) const { return m_files[size_t(file)].width; }

    // Rows.
    int fileForRow(int row) const;
    int headerRow(int file) const { return m_rowStart[size_t(file)]; }
    int rowsOfFile(int file) const { return m_rowStart[size_t(file) + 1] - m_rowStart[size_t(file)]; }
    RowKind rowKind(int row) const;
    // The diff line of a Line row, else null.
    const DiffLine* line(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The header's texts.
    static QString statusWord(ChangeStatus status);
    static SystemColor statusColor(ChangeStatus status);
    static QString pathText(const FileChange& change);
    // "+a" and "−d", or none unless both counts are known.
    static std::optional<std::pair<QString, QString>> countTexts(const FileChange& change);
    static QString noContentText();

signals:
    void expansionChanged();

private:
    struct FileState {
        bool expanded = false;
        bool loading = false;
        bool attempted = false;
        std::optional<QList<DiffLine>> lines; // file headers left out
        std::optional<QString> error;
        int width = 0;
    };

    int contentRows(const FileState& state) const;
    void rebuildRowStarts();
    // Replaces the content rows of an expanded file after its state changed.
    void replaceContentRows(int file, int oldCount);

    QList<FileChange> m_changes;
    std::vector<FileState> m_files;
    std::vector<int> m_rowStart{0}; // first row of each file, then the row count
    int m_expandedCount = 0;
    quint64 m_generation = 0;
    bool m_showsStatus = true;
    bool m_showsLoading = true;
};
