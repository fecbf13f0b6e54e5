/*
 * Reads the output of git's log, stash, ref and status commands into commits, stashes, sidebar
 * rows and working-copy items. The format arguments and the field readers form pairs: the order of
 * placeholders in a format fixes the index at which a reader finds each field, so both must change
 * together. Log and stash text is cut into runs of a fixed number of NUL-terminated fields, and
 * each run is checked for its shape before it becomes a value. Single records go through the same
 * readers after being split on their own. Names and e-mail addresses pass through a table that
 * keeps one copy of each.
 */
#include "git/GitParser.h"
#include "git/GitParserText.h"
#include "platform/Collation.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace GitParser::detail;

namespace GitParser {

namespace {
// Screens a field before it goes to the floating-point parser, so that "12x" or a bare "." is
// refused. "1.5e3" passes: two mantissa digits, one exponent digit, and the whole text used up.
bool isPlainDecimal(QStringView text) {
    // sign? digits* (. digits*)? ([eE] sign? digits+)?, with at least one mantissa digit
    qsizetype i = 0, n = text.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

QDateTime fromMilliseconds(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The eleven history fields plus the message that commitFormatArguments() adds at the end.
constexpr int commitFieldCount = 12;
// Must equal the number of placeholders in stashFormatArguments().
constexpr int stashFieldCount = 4;

// Declared here because the parsers above the definitions call them. `names` is used without a
// check, so it must not be null.
std::optional<Commit> readLogFields(const QStringView* fields, int count, NameTable* names);
std::optional<Stash> readStashFields(const QStringView* fields);

// Calls record(fields) for each run of `count` NUL-terminated fields. Git writes whole records,
// so the runs line up with them; a shorter run at the end is no record.
template<int count, typename Fn> void forEachRecord(QStringView text, Fn&& record) {
    // The array is filled again for each record and its views point into the text, so a callback
    // has to copy what it keeps.
    QStringView fields[count];
    int filled = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(fieldTerminator, start);
        if (end < 0)
            return;
        fields[filled++] = text.sliced(start, end - start);
        start = end + 1;
        if (filled == count) {
            record(static_cast<const QStringView*>(fields));
            filled = 0;
        }
    }
}

// A record as one text: the fields divided by NUL, the last one's terminator optional; at most
// maxFields fields, the last keeping any further NUL.
int splitRecord(QStringView record, QStringView* fields, int maxFields) {
    if (record.endsWith(fieldTerminator))
        record.chop(1);
    return splitFields(record, fieldTerminator, fields, maxFields);
}

// An empty list is well formed: a root commit has no parents.
bool isParentList(QStringView text) {
    bool wellFormed = true;
    forEachPiece(text, u' ', [&](QStringView parent) {
        if (!parent.isEmpty() && !isObjectName(parent))
            wellFormed = false;
    });
    return wellFormed;
}

const GitRef& headRef() {
    static const GitRef ref{QStringLiteral("HEAD"), QStringLiteral("HEAD"), RefKind::Head};
    return ref;
}
} // namespace

// Looks up by view, so a repeated name costs no new string. The returned string shares its
// characters with the table's copy and stays valid after the table is gone. The table has no lock,
// so two threads must not use one at the same time.
QString NameTable::get(QStringView text) {
    if (text.isEmpty())
        return {};
    auto it = m_names.constFind(text);
    if (it == m_names.constEnd()) {
        // The key views the stored copy's characters, which stay put while the table holds it.
        const QString name = text.toString();
        it = m_names.insert(QStringView(name), name);
    }
    return *it;
}

// Tries whole seconds first and then a decimal number; a field that fits neither becomes the
// epoch, so a caller always gets a valid date. A whole number beyond the bounds falls through to
// the second path, where its size is refused.
QDateTime dateFromSecondsField(QStringView field) {
    // Git prints whole seconds; take that path without a floating-point parse.
    if (const auto whole = readInteger(field);
        whole && *whole > -9'000'000'000'000 && *whole < 9'000'000'000'000)
        return fromMilliseconds(*whole * 1000);
    if (!isPlainDecimal(field))
        return fromMilliseconds(0);
    bool ok = false;
    const double seconds = QLocale::c().toDouble(field, &ok);
    // Beyond a few hundred thousand years the value is no date at all.
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 9e12)
        return fromMilliseconds(0);
    // "1.5" gives 1500 milliseconds.
    return fromMilliseconds(qint64(std::llround(seconds * 1000.0)));
}

// %x00 ends every field but the last, and -z ends that one, so the reader sees eleven terminated
// fields per commit. Adding or moving a placeholder shifts the indexes used in readLogFields().
QStringList historyFormatArguments() {
    return {QStringLiteral("-z"),
            QStringLiteral("--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%D%x00%T%x00%s")};
}

QStringList commitFormatArguments() {
    return {QStringLiteral("-z"),
            QStringLiteral(
                "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%D%x00%T%x00%s%x00%B")};
}

QStringList stashFormatArguments() {
    return {QStringLiteral("-z"), QStringLiteral("--format=%H%x00%gd%x00%ct%x00%s")};
}

bool isObjectName(QStringView text) {
    const qsizetype size = text.size();
    if (size != 40 && size != 64)
        return false;
    // Without early exits the loop is a few vector instructions; a history checks ~3 names a row.
    const char16_t* const digits = text.utf16();
    unsigned misfits = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned c = digits[i];
        // Unsigned subtraction wraps, so one comparison tests each range. 'c' fails the digit test
        // but is 2 past 'a' and fits; 'A' fails both, so uppercase names are refused.
        misfits |= unsigned(c - u'0' > 9u) & unsigned(c - u'a' > 5u);
    }
    return misfits == 0;
}

QList<Commit> parseLog(QStringView text) {
    NameTable names;
    return parseLog(text, names);
}

// Counting starts at field 0 on each call, so every piece must begin at the start of a record. A
// record cut off at the end of a piece is dropped here, not carried over to the next call.
QList<Commit> parseLog(QStringView text, NameTable& names) {
    QList<Commit> commits;
    // A history record is at least ~150 characters; reserving avoids regrowing a 5,000-entry list.
    commits.reserve(text.size() / 160 + 1);
    forEachRecord<historyRecordFieldCount>(text, [&](const QStringView* fields) {
        // A refused record has still used up its eleven fields, so the records after it stay
        // aligned.
        if (auto commit = readLogFields(fields, historyRecordFieldCount, &names))
            commits.append(std::move(*commit));
    });
    return commits;
}

QList<GitRef> parseDecorations(QStringView text) {
    QList<GitRef> refs;
    if (text.isEmpty())
        return refs;
    static const QString headArrow = QStringLiteral("HEAD -> ");
    static const QString tagPrefix = QStringLiteral("tag: ");
    // A ref name cannot hold a space, so ", " never occurs inside one.
    forEachPiece(text, QStringView(u", "), [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (piece == u"HEAD") {
            refs.append(headRef());
            return;
        }
        // "HEAD -> refs/heads/main" gives two refs: HEAD itself, and then the branch from the rest
        // of the piece.
        if (piece.startsWith(headArrow)) {
            refs.append(headRef());
            piece = piece.sliced(headArrow.size());
        }
        if (piece.startsWith(tagPrefix))
            piece = piece.sliced(tagPrefix.size());
        if (auto ref = GitRef::fromFullName(piece.toString()))
            refs.append(std::move(*ref));
    });
    sortRefsByKind(refs);
    return refs;
}

void sortRefsByKind(QList<GitRef>& refs) {
    // The display order is the order of the RefKind enumerators; rearranging them changes it.
    std::stable_sort(refs.begin(), refs.end(),
                     [](const GitRef& a, const GitRef& b) { return a.kind < b.kind; });
}

// "[ahead 2, behind 1]" loses its brackets, splits into "ahead 2" and "behind 1", and gives 2 and
// 1. A side that is not mentioned stays 0, and empty text gives the default value.
UpstreamTrack parseUpstreamTrack(QStringView text) {
    qsizetype begin = 0, end = text.size();
    auto isBracket = [](QChar c) { return c == u'[' || c == u']'; };
    while (begin < end && isBracket(text[begin]))
        ++begin;
    while (end > begin && isBracket(text[end - 1]))
        --end;
    const QStringView rest = text.sliced(begin, end - begin);

    UpstreamTrack track;
    if (rest == u"gone") {
        track.isGone = true;
        return track;
    }
    forEachPiece(rest, QStringView(u", "), [&](QStringView piece) {
        QStringView words[2];
        int count = 0;
        forEachPiece(piece, u' ', [&](QStringView word) {
            if (word.isEmpty())
                return;
            // Extra words are counted but not stored, so the test below can refuse a piece of
            // three words without writing past the array.
            if (count < 2)
                words[count] = word;
            ++count;
        });
        if (count != 2)
            return;
        const auto number = readInteger(words[1]);
        if (!number)
            return;
        if (words[0] == u"ahead")
            track.ahead = *number;
        else if (words[0] == u"behind")
            track.behind = *number;
    });
    return track;
}

Refs parseRefs(QStringView text) {
    Refs refs;
    forEachPiece(text, u'\n', [&](QStringView line) {
        if (line.isEmpty())
            return;
        auto row = SidebarRef::fromRefLine(line);
        if (!row)
            return;
        switch (row->ref.kind) {
        case RefKind::LocalBranch:
            refs.localBranches.append(std::move(*row));
            break;
        case RefKind::RemoteBranch:
            refs.remoteBranches.append(std::move(*row));
            break;
        case RefKind::Tag:
            refs.tags.append(std::move(*row));
            break;
        // Other kinds have no list in the sidebar data and are left out.
        default:
            break;
        }
    });
    // A greater name sorts first, giving descending order; names that compare equal keep git's
    // order.
    std::stable_sort(refs.tags.begin(), refs.tags.end(), [](const SidebarRef& a, const SidebarRef& b) {
        return localizedStandardCompare(a.ref.name, b.ref.name) > 0;
    });
    return refs;
}

namespace {
// The pairs git prints for a path with unmerged index entries.
bool isUnmerged(QChar x, QChar y) {
    // Covers UU, AU, UA, DU and UD; AA and DD hold no U and are tested separately.
    if (x == u'U' || y == u'U')
        return true;
    return (x == u'A' && y == u'A') || (x == u'D' && y == u'D');
}
} // namespace

// One entry can give two items, as a path may have staged and unstaged changes at once. "RM new.c"
// followed by "old.c" gives a staged rename from old.c and an unstaged modification of new.c.
QList<WorkingCopyItem> parseStatus(QStringView text) {
    QList<QStringView> entries;
    forEachPiece(text, QChar(u'\0'), [&](QStringView entry) { entries.append(entry); });

    QList<WorkingCopyItem> items;
    auto isRenameOrCopy = [](QChar c) { return c == u'R' || c == u'C'; };
    auto isChange = [](QChar c) { return c != u' ' && c != u'!'; };
    qsizetype i = 0;
    while (i < entries.size()) {
        const QStringView entry = entries[i];
        // Two status columns, a space and at least one path character make four; anything shorter,
        // such as an empty piece, is passed over.
        if (entry.size() < 4) {
            ++i;
            continue;
        }
        const QChar x = entry[0], y = entry[1];
        const QString path = entry.sliced(3).toString();
        // Git follows an entry with its source path whenever either column is a rename or copy
        // (a work-tree rename shows up for intent-to-add files), so consume it in both cases.
        const bool hasSource = isRenameOrCopy(x) || isRenameOrCopy(y);
        std::optional<QString> sourcePath;
        if (hasSource && i + 1 < entries.size() && !entries[i + 1].isEmpty())
            sourcePath = entries[i + 1].toString();
        i += hasSource ? 2 : 1;

        // Has to come before the isChange tests, which '?' would pass in both columns. An ignored
        // entry, "!!", passes neither and gives no item.
        if (x == u'?') {
            items.append({path, std::nullopt, ChangeStatus::Untracked, WorkingCopyItem::Area::Untracked,
                          std::nullopt});
            continue;
        }
        // A conflict is one unresolved path, not a staged change: staging it marks it resolved.
        if (isUnmerged(x, y)) {
            std::optional<WorkingCopyItem::Side> deletedBy;
            // The first column is our side and the second theirs, so DU means we deleted the path
            // and UD that they did.
            if (x == u'D' && y == u'U')
                deletedBy = WorkingCopyItem::Side::Us;
            else if (x == u'U' && y == u'D')
                deletedBy = WorkingCopyItem::Side::Them;
            items.append(
                {path, std::nullopt, ChangeStatus::Unmerged, WorkingCopyItem::Area::Unstaged, deletedBy});
            continue;
        }
        if (isChange(x))
            items.append({path, isRenameOrCopy(x) ? sourcePath : std::nullopt,
                          changeStatusFromCode(QString(x)), WorkingCopyItem::Area::Staged, std::nullopt});
        if (isChange(y))
            items.append({path, std::nullopt, changeStatusFromCode(QString(y)),
                          WorkingCopyItem::Area::Unstaged, std::nullopt});
    }
    return items;
}

QList<Stash> parseStashes(QStringView text) {
    QList<Stash> stashes;
    forEachRecord<stashFieldCount>(text, [&](const QStringView* fields) {
        if (auto stash = readStashFields(fields))
            stashes.append(std::move(*stash));
    });
    return stashes;
}

namespace {
// Checks only the fields with a fixed shape: the hash, the parents and the tree. Names and
// messages may hold anything. The count test comes first, so that a short record is refused before
// its missing fields are looked at.
std::optional<Commit> readLogFields(const QStringView* fields, int count, NameTable* names) {
    if (count < historyRecordFieldCount || !isObjectName(fields[0]) || !isParentList(fields[1]) ||
        !isObjectName(fields[9]))
        return std::nullopt;

    Commit commit;
    commit.hash = fields[0].toString();
    forEachPiece(fields[1], u' ', [&](QStringView parent) {
        if (!parent.isEmpty())
            commit.parents.append(parent.toString());
    });
    commit.authorName = names->get(fields[2]);
    commit.authorEmail = names->get(fields[3]);
    commit.authorDate = dateFromSecondsField(fields[4]);
    // Most commits are committed by their author: the same text, so the same shared string.
    commit.committerName = fields[5] == fields[2] ? commit.authorName : names->get(fields[5]);
    commit.committerEmail = fields[6] == fields[3] ? commit.authorEmail : names->get(fields[6]);
    commit.committerDate = dateFromSecondsField(fields[7]);
    commit.refs = parseDecorations(fields[8]);
    commit.treeHash = fields[9].toString();
    commit.subject = trimNewlines(fields[10]).toString();
    // Only the commit format brings a twelfth field; a history record leaves the body empty.
    if (count == commitFieldCount)
        commit.body = fields[11].trimmed().toString();
    return commit;
}

// Expects four fields to be present, which both callers ensure. The selector must look like
// "stash@{0}".
std::optional<Stash> readStashFields(const QStringView* fields) {
    const QStringView selector = fields[1];
    if (!isObjectName(fields[0]) || !selector.startsWith(u"stash@{") || !selector.endsWith(u'}'))
        return std::nullopt;
    return Stash{fields[0].toString(), selector.toString(), dateFromSecondsField(fields[2]),
                 fields[3].toString()};
}
} // namespace

} // namespace GitParser

// Takes a record of either format, with 11 or 12 fields. The table lives only for this call; it is
// there because the reader needs one, and here it can share text only within the one commit.
std::optional<Commit> Commit::fromLogRecord(QStringView record) {
    QStringView fields[GitParser::commitFieldCount];
    const int count = GitParser::splitRecord(record, fields, GitParser::commitFieldCount);
    GitParser::NameTable names;
    return GitParser::readLogFields(fields, count, &names);
}

// The columns are the current mark, the full ref name, the upstream and its tracking state,
// divided by tabs. Only the first two are required. "*", "refs/heads/main", "origin/main", "[ahead
// 2]" gives a current branch with ahead 2 and behind 0.
std::optional<SidebarRef> SidebarRef::fromRefLine(QStringView line) {
    QStringView fields[4];
    const int count = splitFields(line, QChar(u'\t'), fields, 4);
    if (count < 2)
        return std::nullopt;
    auto ref = GitRef::fromFullName(fields[1].toString());
    if (!ref)
        return std::nullopt;

    SidebarRef row;
    row.ref = std::move(*ref);
    row.isCurrent = fields[0] == u"*";
    if (count >= 3)
        row.upstream = fields[2].toString();
    // A missing column is read as empty text, which gives 0, 0 and not gone.
    const auto track = GitParser::parseUpstreamTrack(count >= 4 ? fields[3] : QStringView());
    row.ahead = track.ahead;
    row.behind = track.behind;
    row.isUpstreamGone = track.isGone;
    return row;
}

std::optional<Stash> Stash::fromRecord(QStringView record) {
    QStringView fields[GitParser::stashFieldCount];
    // Fewer than four fields is no stash; more cannot be reported, because the last field keeps
    // the rest.
    if (GitParser::splitRecord(record, fields, GitParser::stashFieldCount) != GitParser::stashFieldCount)
        return std::nullopt;
    return GitParser::readStashFields(fields);
}
