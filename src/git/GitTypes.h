#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Plain values that Git's output is turned into. They are copied freely and know
// nothing about the repository they came from.

enum class RefKind : int { Head = 0, LocalBranch = 1, Tag = 2, RemoteBranch = 3, Other = 4 };

// Accepts 0 to 4; anything else has no kind.
std::optional<RefKind> refKindFromRaw(int raw);
inline bool operator<(RefKind a, RefKind b) {
    return int(a) < int(b);
}
inline bool operator<=(RefKind a, RefKind b) {
    return int(a) <= int(b);
}
inline bool operator>(RefKind a, RefKind b) {
    return int(a) > int(b);
}
inline bool operator>=(RefKind a, RefKind b) {
    return int(a) >= int(b);
}

struct GitRef {
    QString fullName;
    QString name;
    RefKind kind = RefKind::Other;

    // Classifies a full ref name; remote HEAD symrefs and refs/stash give nothing.
    static std::optional<GitRef> fromFullName(const QString& fullName);
    // The branch a full name under refs/heads/ names ("main" for "refs/heads/main"); none otherwise.
    static std::optional<QString> localBranchName(const QString& fullName);
    const QString& id() const { return fullName; }
    bool operator==(const GitRef&) const = default;
};

struct Commit {
    QString hash;
    QStringList parents;
    QString authorName;
    QString authorEmail;
    QDateTime authorDate;
    QString committerName;
    QString committerEmail;
    QDateTime committerDate;
    QList<GitRef> refs;
    QString treeHash;
    QString subject;
    QString body;

    // One record of the log format (11 NUL-terminated fields, or 12 with the whole message); none
    // when malformed or when a hash field is not a full object name.
    static std::optional<Commit> fromLogRecord(QStringView record);
    const QString& id() const { return hash; }
    bool operator==(const Commit&) const = default;
};

struct SidebarRef {
    GitRef ref;
    bool isCurrent = false;
    QString upstream;
    qint64 ahead = 0;
    qint64 behind = 0;
    bool isUpstreamGone = false;

    // One tab-separated for-each-ref line; none when it is malformed or names an unshown ref.
    static std::optional<SidebarRef> fromRefLine(QStringView line);
    // "gone", or "↑a ↓b" with zero counts left out; empty when in step.
    QString trackingText() const;
    const QString& id() const { return ref.fullName; }
    bool operator==(const SidebarRef&) const = default;
};

struct Stash {
    QString hash;
    QString name;
    QDateTime date;
    QString message;

    // One stash-list record (hash, selector, time, subject, each NUL-terminated); none unless all four
    // fields are there, the hash is a full object name and the selector reads stash@{...}.
    static std::optional<Stash> fromRecord(QStringView record);
    const QString& id() const { return hash; }
    bool operator==(const Stash&) const = default;
};

enum class ChangeStatus {
    Added,
    Modified,
    Deleted,
    Renamed,
    Copied,
    TypeChanged,
    Unmerged,
    Untracked,
    Unknown
};

// Maps one status letter as Git prints it; anything unexpected is Unknown.
ChangeStatus changeStatusFromCode(const QString& code);

struct WorkingCopyItem {
    enum class Area { Staged, Unstaged, Untracked };
    enum class Side { Us, Them };

    QString path;
    std::optional<QString> originalPath;
    ChangeStatus status = ChangeStatus::Unknown;
    Area area = Area::Unstaged;
    // For a conflict in which one side deleted the file and the other changed it: the side that
    // deleted it. The work tree then holds the other side's version.
    std::optional<Side> deletedBy;

    static QString areaName(Area area); // "staged", "unstaged", "untracked"
    // The area's name, a hyphen and the path, e.g. "unstaged-docs/a.txt".
    QString id() const;
    // Whether id() would equal the text, without building it.
    bool hasId(QStringView id) const;
    bool operator==(const WorkingCopyItem&) const = default;
};

struct FileChange {
    // One side of the change as a raw listing names it: the mode ("000000" where the file does
    // not exist on that side) and the object id. Empty in a listing without them.
    struct Side {
        QString mode;
        QString object;

        bool exists() const { return !mode.isEmpty() && mode != QLatin1String("000000"); }
        bool isSubmodule() const { return mode == QLatin1String("160000"); }
        // A file, a symbolic link or a submodule alike on both sides (the mode's type bits).
        bool isSameTypeAs(const Side& other) const { return mode.left(2) == other.mode.left(2); }
        bool operator==(const Side&) const = default;
    };

    ChangeStatus status = ChangeStatus::Unknown;
    QString path;
    std::optional<QString> oldPath;
    std::optional<qint64> additions;
    std::optional<qint64> deletions;
    Side oldSide{};
    Side newSide{};

    const QString& id() const { return path; }
    bool operator==(const FileChange&) const = default;
};

struct DiffLine {
    enum class Kind { FileHeader, Hunk, Addition, Deletion, Context, Meta };

    qint64 id = 0;
    Kind kind = Kind::Context;
    QString text;
    std::optional<qint64> oldNumber;
    std::optional<qint64> newNumber;
    // Set when the read of the diff stopped inside this line: the bytes of it that were read,
    // so the line is longer than that and its text is only its start.
    std::optional<qint64> bytesRead;

    // A line of the file itself, added, removed or unchanged; git writes it after a one-character
    // marker, and the headers, hunk lines and notes around it are not the file's.
    bool isFileLine() const {
        return kind == Kind::Addition || kind == Kind::Deletion || kind == Kind::Context;
    }
};

struct TreeNode {
    QString path;
    QString name;
    std::optional<QList<TreeNode>> children; // absent for a file

    bool isFolder() const { return children.has_value(); }
    const QString& id() const { return path; }
    bool operator==(const TreeNode&) const = default;
};

struct GraphLane {
    int lane = 0;
    int color = 0;
    bool operator==(const GraphLane&) const = default;
};

struct GraphSegment {
    enum class Anchor { Top, Middle, Bottom };

    int fromLane = 0;
    Anchor fromAnchor = Anchor::Top;
    int toLane = 0;
    Anchor toAnchor = Anchor::Bottom;
    int color = 0;
    bool operator==(const GraphSegment&) const = default;
};

struct GraphRow {
    int nodeLane = 0;
    int nodeColor = 0;
    QList<GraphSegment> segments;
    QList<GraphLane> lanesAfter;
    int laneCount = 1;
    bool operator==(const GraphRow&) const = default;
};

// One row of the history list: a month header or a commit.
struct HistoryItem {
    enum class Kind { Month, Commit };

    Kind kind = Kind::Commit;
    // Month header
    QString monthId; // "month-" followed by the index of the month's first commit
    QString title;
    QList<GraphLane> lanes;
    // Commit row
    qsizetype index = 0;
    QString hash;

    static HistoryItem month(QString id, QString title, QList<GraphLane> lanes);
    static HistoryItem commit(qsizetype index, QString hash);
    bool isMonth() const { return kind == Kind::Month; }
    const QString& id() const { return kind == Kind::Month ? monthId : hash; }
};

enum class RepositoryOperationState { None, Merging, Rebasing, CherryPicking, Reverting };

size_t qHash(const GitRef& ref, size_t seed = 0) noexcept;
size_t qHash(const Commit& commit, size_t seed = 0) noexcept;
size_t qHash(const SidebarRef& ref, size_t seed = 0) noexcept;
size_t qHash(const Stash& stash, size_t seed = 0) noexcept;
size_t qHash(const WorkingCopyItem& item, size_t seed = 0) noexcept;
size_t qHash(const FileChange& change, size_t seed = 0) noexcept;
size_t qHash(const TreeNode& node, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(Commit)
Q_DECLARE_METATYPE(SidebarRef)
Q_DECLARE_METATYPE(Stash)
Q_DECLARE_METATYPE(WorkingCopyItem)
Q_DECLARE_METATYPE(FileChange)
