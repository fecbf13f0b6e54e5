#pragma once

#include "git/GitTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Pure readers of Git's machine-readable output. Each takes the whole decoded output of one
// child and returns values; none throws, and pieces that do not fit their layout are skipped.
// All are safe to call from any thread.
namespace GitParser {

// Every field of the log and stash formats ends with a NUL (-z writes the one after a record's
// last field). No commit, name, message or ref name can hold a NUL, so nothing a commit says can
// add a field or a record; the fixed fields are still checked for their shape.
inline constexpr QChar fieldTerminator = QChar(u'\0');

// The options that ask git for the formats below.
// History: hash, parents, author name, e-mail, time, committer name, e-mail, time, decorations,
// tree, subject.
QStringList historyFormatArguments();
// The NUL-terminated fields of one history record.
constexpr int historyRecordFieldCount = 11;
// One commit: the history's fields and then the whole message.
QStringList commitFormatArguments();
// Stashes: hash, selector, committer time, subject.
QStringList stashFormatArguments();

// ---- log, refs, status, stashes ----

// Names and e-mail addresses repeat across a history; sharing one copy of each saves most of
// the memory and allocations they would take. One table serves a whole load, piece by piece.
class NameTable {
public:
    // The shared copy of the text (empty for empty text).
    QString get(QStringView text);

private:
    QHash<QStringView, QString> m_names;
};

// Records of 11 NUL-terminated fields (see Commit::fromLogRecord).
QList<Commit> parseLog(QStringView text);
// The same, for one piece of a log read in pieces: names are shared with the earlier pieces.
QList<Commit> parseLog(QStringView text, NameTable& names);
// A %D list with full ref names ("HEAD -> refs/heads/main, tag: refs/tags/v1"), sorted by kind.
QList<GitRef> parseDecorations(QStringView text);
// Stable: refs of one kind keep Git's order.
void sortRefsByKind(QList<GitRef>& refs);

struct Refs {
    QList<SidebarRef> localBranches;  // Git's ref-name order
    QList<SidebarRef> remoteBranches; // Git's ref-name order
    QList<SidebarRef> tags;           // newest name first
};
Refs parseRefs(QStringView text);

struct UpstreamTrack {
    qint64 ahead = 0;
    qint64 behind = 0;
    bool isGone = false;
    bool operator==(const UpstreamTrack&) const = default;
};
// "[ahead 2, behind 1]", "[gone]" or empty.
UpstreamTrack parseUpstreamTrack(QStringView text);

// Porcelain v1 status with NUL terminators.
QList<WorkingCopyItem> parseStatus(QStringView text);
// Records of 4 NUL-terminated fields (see Stash::fromRecord).
QList<Stash> parseStashes(QStringView text);

// A full object name: 40 (SHA-1) or 64 (SHA-256) lowercase hexadecimal digits.
bool isObjectName(QStringView text);

// A seconds-since-1970 field; anything that is not a plain decimal number gives the epoch.
QDateTime dateFromSecondsField(QStringView field);

// ---- diffs and changed files ----

// The most lines a parsed diff holds before its truncation line.
inline constexpr qsizetype maxDiffLines = 5000;
// How much of a file's start git looks at to call it binary (by a zero byte there).
inline constexpr qsizetype binaryProbeBytes = 8000;

QList<DiffLine> parseDiff(QStringView text);
// The note that ends a diff cut after these lines: "… diff truncated after N lines", counting
// the lines of the files (added, removed and unchanged ones), not the headers the view hides.
DiffLine diffTruncatedLine(const QList<DiffLine>& lines);
// A diff of several files (as `gh pr diff` prints it), parsed per file path.
QHash<QString, QList<DiffLine>> parseDiffByFile(QStringView text);
// The file a "diff --git" line names, read from its new-side path; none when it names none.
std::optional<QString> pathOfDiffHeader(QStringView line);
// Reverses Git's C-style quoting of a path ("t\303\244.txt" with the quotes); none when malformed.
std::optional<QString> unquoteCPath(QStringView quoted, qsizetype* consumed = nullptr);

struct LineCounts {
    std::optional<qint64> additions;
    std::optional<qint64> deletions;
    bool operator==(const LineCounts&) const = default;
};
// `--numstat -z` output, keyed by the path after the change.
QHash<QString, LineCounts> parseNumstat(QStringView text);
// `--name-status -z` output joined with the numstat counts, in name-status order. It reads
// `--raw -z` output too, whose status fields also give each side's mode and object id.
QList<FileChange> parseNameStatus(QStringView nameStatus, QStringView numstat);

// ---- one changed file's diff, read by object ids ----

// Git's C-style quoting of a path as its diff headers write it: in double quotes with escapes
// when it holds a quote, a backslash or a control character; otherwise unchanged.
QByteArray quoteCPath(const QByteArray& path);
// The header git writes above a changed file's diff, for the change's paths, sides and status;
// `withFileLines` adds the old-file and new-file lines that come before hunks.
QByteArray fileDiffHeader(const FileChange& change, bool withFileLines);
// What `git diff <old object> <new object>` printed for a change, with the header and binary
// line naming the change's paths in place of the two objects.
QByteArray objectDiffForChange(const FileChange& change, const QByteArray& objectDiff);
// One side of a change shown whole, as git shows a file that is added, deleted or changes its
// type: all of the new side's lines added, or all of the old side's removed. `content` is the
// side as read; `cut` says the read stopped before its end, and is cleared when the text does
// not end inside a line (a binary side takes one line). `lineCount`: the side's whole count of
// lines as git counts them, none where git found it binary.
QByteArray wholeSideDiff(const FileChange& change, bool newSide, const QByteArray& content, bool& cut,
                         std::optional<qint64> lineCount);
// A submodule moved from one commit to another.
QByteArray submoduleDiff(const FileChange& change);

// ---- file trees ----

// The top level of the tree the slash-separated file paths make: folders first, then files.
QList<TreeNode> buildFileTree(const QStringList& paths);
// Stable: folders before files, each by name in the localized standard order.
void sortTreeNodes(QList<TreeNode>& nodes);

} // namespace GitParser
