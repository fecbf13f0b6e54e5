/*
 * Turns diff text into numbered lines, and NUL-separated change listings into file changes. A diff
 * of several files is first cut at its "diff --git" lines, each path read from the header and
 * unquoted where git quoted it. Each file's text then goes through the single-diff parser, so the
 * line limit and the line ids apply per file. For listings, the counts are read into a table keyed
 * by the path after the change and then joined onto the status entries. Results depend on the
 * arguments alone, and input that is cut short gives the entries read so far.
 */
#include "git/GitParser.h"
#include "git/GitParserText.h"
#include "platform/LosslessText.h"

#include <algorithm>

using namespace GitParser::detail;

namespace GitParser {

namespace {
// A hunk range such as "-12,3" or "+7": the start line after the sign; 0 when unreadable.
qint64 rangeStart(QStringView piece) {
    // An empty piece has no sign to step over, and slicing at 1 would go past its end.
    if (piece.isEmpty())
        return 0;
    QStringView number = piece.sliced(1);
    // "-12,3" has become "12,3" here and gives 12. "+7" has no comma, git's short form for a range
    // of one line, and gives 7.
    if (const qsizetype comma = number.indexOf(u','); comma >= 0)
        number = number.first(comma);
    return readInteger(number).value_or(0);
}

// Splitting "@@ -12,3 +14,5 @@ main" on spaces gives "@@", "-12,3" and "+14,5" first, so the old
// side starts at 12 and the new side at 14. Later pieces are only counted. With fewer than three
// pieces both numbers keep their earlier values.
void readHunkHeader(QStringView line, qint64& oldLine, qint64& newLine) {
    QStringView pieces[3];
    int count = 0;
    forEachPiece(line, u' ', [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (count < 3)
            pieces[count] = piece;
        ++count;
    });
    if (count < 3)
        return;
    oldLine = rangeStart(pieces[1]);
    newLine = rangeStart(pieces[2]);
}

bool isFileHeaderLine(QStringView line) {
    return line.startsWith(u"diff --git") || line.startsWith(u"diff --cc");
}

// The path of one side of a "diff --git" line without its "a/" or "b/" prefix.
std::optional<QString> withoutPrefix(const QString& side, QStringView prefix) {
    if (!side.startsWith(prefix) || side.size() == prefix.size())
        return std::nullopt;
    return side.sliced(prefix.size());
}
} // namespace

// Walks the text once, carrying three things from line to line: whether a hunk is open, and the
// next line number of each side. An id is the line's position in the result, starting at 0 for
// each call.
QList<DiffLine> parseDiff(QStringView text) {
    QList<DiffLine> lines;
    if (text.isEmpty())
        return lines;
    // A final line feed ends the last line; it does not start an empty one.
    if (text.endsWith(u'\n'))
        text.chop(1);

    qint64 oldLine = 0, newLine = 0;
    bool inHunk = false;
    qsizetype start = 0;
    // The bound is inclusive so that an empty last line is kept: "a\n\n" has been cut to "a\n",
    // and the pass with start 2, equal to the size, yields the empty line. After the last line
    // start is size + 1, which ends the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        start = end + 1;

        // Tested only when another line is waiting, so a diff of exactly 5000 lines gets no note,
        // and a longer one ends up with 5001 entries.
        if (lines.size() == maxDiffLines) {
            lines.append(diffTruncatedLine(lines));
            break;
        }
        DiffLine out;
        out.id = lines.size();
        if (isFileHeaderLine(line)) {
            out.kind = DiffLine::Kind::FileHeader;
            // With the hunk closed, the "--- a/x" and "+++ b/x" lines that follow are read as
            // headers, not as a deletion and an addition.
            inHunk = false;
        } else if (line.startsWith(u"@@")) {
            readHunkHeader(line, oldLine, newLine);
            out.kind = DiffLine::Kind::Hunk;
            inHunk = true;
        } else if (inHunk && line.startsWith(u'+')) {
            // After "@@ -12,3 +14,5 @@", a context line takes 12 and 14, an addition then takes
            // new number 15, and the next context line takes 13 and 16.
            out.kind = DiffLine::Kind::Addition;
            out.newNumber = newLine++;
        } else if (inHunk && line.startsWith(u'-')) {
            out.kind = DiffLine::Kind::Deletion;
            out.oldNumber = oldLine++;
        } else if (inHunk && line.startsWith(u' ')) {
            out.kind = DiffLine::Kind::Context;
            out.oldNumber = oldLine++;
            out.newNumber = newLine++;
        } else if (line.startsWith(u"Binary files") || line.startsWith(u'\\')) {
            out.kind = DiffLine::Kind::Meta;
        } else {
            // Takes the remaining lines, such as "index", mode and rename lines, and the "---" and
            // "+++" lines before a hunk.
            out.kind = DiffLine::Kind::FileHeader;
        }
        // A file line loses its marker column, which the kind already expresses; other lines keep
        // their full text.
        out.text = (out.isFileLine() ? line.sliced(1) : line).toString();
        lines.append(std::move(out));
    }
    return lines;
}

DiffLine diffTruncatedLine(const QList<DiffLine>& lines) {
    // The limit counts entries but the note counts file lines: 5000 entries with 12 header and
    // hunk lines among them read "truncated after 4988 lines".
    const auto shown = std::ranges::count_if(lines, &DiffLine::isFileLine);
    DiffLine note;
    note.id = lines.size();
    note.kind = DiffLine::Kind::Meta;
    note.text = shown == 1 ? QStringLiteral("\u2026 diff truncated after 1 line")
                           : QStringLiteral("\u2026 diff truncated after %1 lines").arg(shown);
    return note;
}

// Collects bytes rather than characters, because one non-ASCII character is spread over several
// octal escapes and can be decoded only once all its bytes are together. Plain stretches between
// escapes are encoded in one go from runStart. `consumed` is written only on success.
std::optional<QString> unquoteCPath(QStringView quoted, qsizetype* consumed) {
    if (!quoted.startsWith(u'"'))
        return std::nullopt;
    QByteArray bytes;
    qsizetype runStart = 1;
    auto flushRun = [&](qsizetype end) {
        bytes += LosslessText::encode(quoted.sliced(runStart, end - runStart));
    };
    for (qsizetype i = 1; i < quoted.size(); ++i) {
        const char16_t c = quoted[i].unicode();
        if (c == u'"') {
            flushRun(i);
            // The index just past the closing quote: 3 for "a" with its quotes, which lets the
            // caller check what follows.
            if (consumed)
                *consumed = i + 1;
            return LosslessText::decode(bytes);
        }
        if (c != u'\\')
            continue;
        flushRun(i);
        if (++i >= quoted.size())
            return std::nullopt;
        const char16_t e = quoted[i].unicode();
        switch (e) {
        case u'a':
            bytes += '\a';
            break;
        case u'b':
            bytes += '\b';
            break;
        case u't':
            bytes += '\t';
            break;
        case u'n':
            bytes += '\n';
            break;
        case u'v':
            bytes += '\v';
            break;
        case u'f':
            bytes += '\f';
            break;
        case u'r':
            bytes += '\r';
            break;
        case u'"':
            bytes += '"';
            break;
        case u'\\':
            bytes += '\\';
            break;
        default: {
            // Three octal digits: one byte of the path's UTF-8 encoding.
            auto octal = [&](qsizetype at) {
                return at < quoted.size() && quoted[at] >= u'0' && quoted[at] <= u'7'
                           ? quoted[at].unicode() - u'0'
                           : -1;
            };
            const int d0 = octal(i), d1 = octal(i + 1), d2 = octal(i + 2);
            // A first digit above 3 would not fit in a byte; \377, which is 255, is the largest.
            if (d0 < 0 || d0 > 3 || d1 < 0 || d2 < 0)
                return std::nullopt;
            // For \303 this is 192 | 0 | 3 = 195, the first of the two UTF-8 bytes of "ä".
            bytes += char((d0 << 6) | (d1 << 3) | d2);
            // Leaves i on the last digit, so the next run starts right after the escape.
            i += 2;
        }
        }
        runStart = i + 1;
    }
    return std::nullopt; // no closing quote
}

// Tries the layouts from the strictest to the loosest. A quoted side shows where it ends; two
// unquoted sides are divided only by a space, which a path may also hold.
std::optional<QString> pathOfDiffHeader(QStringView line) {
    static const QString header = QStringLiteral("diff --git ");
    if (!line.startsWith(header))
        return std::nullopt;
    const QStringView rest = line.sliced(header.size());

    // Git quotes a side whose path holds special or non-ASCII characters, each side on its own.
    if (rest.startsWith(u'"')) {
        qsizetype used = 0;
        if (unquoteCPath(rest, &used) && used < rest.size() && rest[used] == u' ') {
            const QStringView newSide = rest.sliced(used + 1);
            qsizetype newUsed = 0;
            // The quoted text must fill the rest of the line; anything after the closing quote
            // means the split was wrong.
            if (const auto unquoted = unquoteCPath(newSide, &newUsed);
                unquoted && newUsed == newSide.size()) {
                if (auto path = withoutPrefix(*unquoted, u"b/"))
                    return path;
            } else if (!newSide.startsWith(u'"')) {
                if (auto path = withoutPrefix(newSide.toString(), u"b/"))
                    return path;
            }
        }
    } else if (const qsizetype quote = rest.indexOf(u'"'); quote > 0 && rest[quote - 1] == u' ') {
        // An unquoted path never holds a quote, so the first one opens the new side.
        const QStringView newSide = rest.sliced(quote);
        qsizetype used = 0;
        if (const auto unquoted = unquoteCPath(newSide, &used); unquoted && used == newSide.size()) {
            if (auto path = withoutPrefix(*unquoted, u"b/"))
                return path;
        }
    } else if (rest.size() > 5 && (rest.size() - 5) % 2 == 0) {
        // "a/P b/P": equal halves name the path even when it holds " b/" itself.
        const qsizetype length = (rest.size() - 5) / 2;
        // For "a/x.c b/x.c" the size is 11, so length is 3: the path is at 2, " b/" at 5 and the
        // second copy at 8.
        const QStringView path = rest.sliced(2, length);
        if (rest.startsWith(u"a/") && rest.sliced(2 + length, 3) == u" b/" && rest.sliced(5 + length) == path)
            return path.toString();
    }

    // Mostly reached by renames, whose halves differ: "a/old.c b/new.c" gives "new.c".
    const qsizetype marker = rest.lastIndexOf(u" b/");
    if (marker < 0)
        return std::nullopt;
    return rest.sliced(marker + 3).toString();
}

QHash<QString, QList<DiffLine>> parseDiffByFile(QStringView text) {
    // Collect each file's lines as views into the text, then join each file once.
    QHash<QString, QList<QStringView>> chunks;
    QList<QStringView>* current = nullptr;
    forEachPiece(text, u'\n', [&](QStringView line) {
        if (line.startsWith(u"diff --git ")) {
            // Inserting into the hash may move its values, so a pointer from before is no longer
            // valid. This is the only insertion, and it replaces `current` at once.
            if (auto path = pathOfDiffHeader(line))
                current = &chunks[*path];
        }
        // Lines before the first readable header belong to no file and are dropped.
        if (current)
            current->append(line);
    });

    QHash<QString, QList<DiffLine>> files;
    files.reserve(chunks.size());
    for (auto it = chunks.cbegin(); it != chunks.cend(); ++it) {
        qsizetype size = 0;
        for (QStringView line : it.value())
            size += line.size() + 1;
        QString joined;
        joined.reserve(size);
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            if (i > 0)
                joined += u'\n';
            joined += it.value()[i];
        }
        files.insert(it.key(), parseDiff(joined));
    }
    return files;
}

QHash<QString, LineCounts> parseNumstat(QStringView text) {
    QList<QStringView> entries;
    forEachPiece(text, QChar(u'\0'), [&](QStringView entry) { entries.append(entry); });

    QHash<QString, LineCounts> table;
    qsizetype i = 0;
    while (i < entries.size()) {
        QStringView fields[3];
        // A path holding a tab stays whole, since the third field takes the rest of the entry.
        if (splitFields(entries[i], QChar(u'\t'), fields, 3) != 3) {
            ++i;
            continue;
        }
        // A column that is not a number leaves its count unset, which is different from a count of
        // 0.
        const LineCounts counts{readInteger(fields[0]), readInteger(fields[1])};
        if (!fields[2].isEmpty()) {
            table.insert(fields[2].toString(), counts);
            ++i;
            continue;
        }
        // A rename or copy: the old path, then the new path follow as entries of their own.
        // A listing cut before the new path ends here rather than keying the counts by nothing.
        if (i + 2 >= entries.size() || entries[i + 2].isEmpty())
            break;
        // For "3\t1\t", "old.c", "new.c" the counts go under "new.c", the same key the name-status
        // side looks up.
        table.insert(entries[i + 2].toString(), counts);
        i += 3;
    }
    return table;
}

QList<FileChange> parseNameStatus(QStringView nameStatus, QStringView numstat) {
    const QHash<QString, LineCounts> counts = parseNumstat(numstat);
    QList<QStringView> entries;
    forEachPiece(nameStatus, QChar(u'\0'), [&](QStringView entry) { entries.append(entry); });

    QList<FileChange> changes;
    qsizetype i = 0;
    while (i < entries.size()) {
        const QStringView entry = entries[i];
        if (entry.isEmpty()) {
            ++i;
            continue;
        }
        FileChange change;
        QStringView status = entry;
        if (entry.startsWith(u':')) {
            // ":<old mode> <new mode> <old id> <new id> <status>"
            QStringView fields[5];
            // The status must not be empty, because its first character is read below.
            if (splitFields(entry.sliced(1), QChar(u' '), fields, 5) == 5 && !fields[4].isEmpty()) {
                change.oldSide = {fields[0].toString(), fields[2].toString()};
                change.newSide = {fields[1].toString(), fields[3].toString()};
                status = fields[4];
            }
        }
        // Only the letter counts; the similarity score of "R100" is dropped.
        change.status = changeStatusFromCode(QString(status[0]));
        // A path entry that is missing or empty means the listing was cut short: stop there.
        if (status[0] == u'R' || status[0] == u'C') {
            if (i + 2 >= entries.size() || entries[i + 2].isEmpty())
                break;
            change.oldPath = entries[i + 1].toString();
            change.path = entries[i + 2].toString();
            i += 3;
        } else {
            if (i + 1 >= entries.size() || entries[i + 1].isEmpty())
                break;
            change.path = entries[i + 1].toString();
            i += 2;
        }
        // A path without a numstat entry keeps its counts unset.
        if (const auto it = counts.constFind(change.path); it != counts.constEnd()) {
            change.additions = it->additions;
            change.deletions = it->deletions;
        }
        changes.append(std::move(change));
    }
    return changes;
}

} // namespace GitParser
