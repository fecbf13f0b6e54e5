#include "git/GitParser.h"
#include "git/GitParserText.h"
#include "platform/Collation.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace GitParser::detail;

namespace GitParser {

namespace {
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

// Names and e-mail addresses repeat across a history; sharing one copy of each saves most of
// the allocations of a large log. Keys view the text being parsed, which outlives the table.
class NameTable {
public:
    QString get(QStringView text) {
        if (text.isEmpty())
            return {};
        auto it = m_names.constFind(text);
        if (it == m_names.constEnd())
            it = m_names.insert(text, text.toString());
        return *it;
    }

private:
    QHash<QStringView, QString> m_names;
};

std::optional<Commit> readLogRecord(QStringView record, NameTable* names);

const GitRef& headRef() {
    static const GitRef ref{QStringLiteral("HEAD"), QStringLiteral("HEAD"), RefKind::Head};
    return ref;
}
} // namespace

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
    return fromMilliseconds(qint64(std::llround(seconds * 1000.0)));
}

QList<Commit> parseLog(QStringView text) {
    QList<Commit> commits;
    // A history record is at least ~150 characters; reserving avoids regrowing a 5,000-entry list.
    commits.reserve(text.size() / 160 + 1);
    NameTable names;
    forEachPiece(text, recordSeparator, [&](QStringView piece) {
        qsizetype start = 0;
        while (start < piece.size() && isNewline(piece[start]))
            ++start;
        if (start == piece.size())
            return;
        if (auto commit = readLogRecord(piece.sliced(start), &names))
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
    forEachPiece(text, QStringView(u", "), [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (piece == u"HEAD") {
            refs.append(headRef());
            return;
        }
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
    std::stable_sort(refs.begin(), refs.end(),
                     [](const GitRef& a, const GitRef& b) { return a.kind < b.kind; });
}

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
        default:
            break;
        }
    });
    std::stable_sort(refs.tags.begin(), refs.tags.end(), [](const SidebarRef& a, const SidebarRef& b) {
        return localizedStandardCompare(a.ref.name, b.ref.name) > 0;
    });
    return refs;
}

QList<WorkingCopyItem> parseStatus(QStringView text) {
    QList<QStringView> entries;
    forEachPiece(text, QChar(u'\0'), [&](QStringView entry) { entries.append(entry); });

    QList<WorkingCopyItem> items;
    auto isRenameOrCopy = [](QChar c) { return c == u'R' || c == u'C'; };
    auto isChange = [](QChar c) { return c != u' ' && c != u'!'; };
    qsizetype i = 0;
    while (i < entries.size()) {
        const QStringView entry = entries[i];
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

        if (x == u'?') {
            items.append({path, std::nullopt, ChangeStatus::Untracked, WorkingCopyItem::Area::Untracked});
            continue;
        }
        if (isChange(x))
            items.append({path, isRenameOrCopy(x) ? sourcePath : std::nullopt,
                          changeStatusFromCode(QString(x)), WorkingCopyItem::Area::Staged});
        if (isChange(y))
            items.append(
                {path, std::nullopt, changeStatusFromCode(QString(y)), WorkingCopyItem::Area::Unstaged});
    }
    return items;
}

QList<Stash> parseStashes(QStringView text) {
    QList<Stash> stashes;
    forEachPiece(text, u'\n', [&](QStringView line) {
        if (line.isEmpty())
            return;
        if (auto stash = Stash::fromRecord(line))
            stashes.append(std::move(*stash));
    });
    return stashes;
}

namespace {
std::optional<Commit> readLogRecord(QStringView record, NameTable* names) {
    QStringView fields[12];
    const int count = splitFields(record, unitSeparator, fields, 12);
    if (count < 11 || fields[0].isEmpty())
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
    commit.committerName = names->get(fields[5]);
    commit.committerEmail = names->get(fields[6]);
    commit.committerDate = dateFromSecondsField(fields[7]);
    commit.refs = parseDecorations(fields[8]);
    commit.treeHash = fields[9].toString();
    commit.subject = trimNewlines(fields[10]).toString();
    if (count == 12)
        commit.body = fields[11].trimmed().toString();
    return commit;
}
} // namespace

} // namespace GitParser

std::optional<Commit> Commit::fromLogRecord(QStringView record) {
    GitParser::NameTable names;
    return GitParser::readLogRecord(record, &names);
}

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
    const auto track = GitParser::parseUpstreamTrack(count >= 4 ? fields[3] : QStringView());
    row.ahead = track.ahead;
    row.behind = track.behind;
    row.isUpstreamGone = track.isGone;
    return row;
}

std::optional<Stash> Stash::fromRecord(QStringView record) {
    QStringView fields[4];
    if (splitFields(record, GitParser::unitSeparator, fields, 4) != 4)
        return std::nullopt;
    return Stash{fields[0].toString(), fields[1].toString(), GitParser::dateFromSecondsField(fields[2]),
                 fields[3].toString()};
}
