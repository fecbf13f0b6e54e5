#include "git/GitParser.h"
#include "platform/LosslessText.h"

#include <algorithm>

// A changed file's diff put together from what git prints for its object ids, with the header
// git would write for the change's paths.

namespace GitParser {

namespace {

QByteArray pathBytes(const QString& path) {
    return LosslessText::encode(path);
}

QByteArray oldName(const FileChange& change) {
    return pathBytes(change.oldPath.value_or(change.path));
}

QByteArray abbreviated(const QString& object) {
    return object.left(7).toLatin1();
}

// "a/<old path>" or "/dev/null" for a side that does not exist, quoted as git quotes it.
QByteArray sideName(const FileChange& change, bool newSide) {
    const FileChange::Side& side = newSide ? change.newSide : change.oldSide;
    if (!side.exists())
        return QByteArrayLiteral("/dev/null");
    return quoteCPath((newSide ? QByteArrayLiteral("b/") + pathBytes(change.path)
                               : QByteArrayLiteral("a/") + oldName(change)));
}

QByteArray binaryLine(const FileChange& change) {
    return "Binary files " + sideName(change, false) + " and " + sideName(change, true) + " differ\n";
}

} // namespace

QByteArray quoteCPath(const QByteArray& path) {
    const bool plain = std::none_of(path.cbegin(), path.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '"' || c == '\\';
    });
    if (plain)
        return path;
    QByteArray quoted("\"");
    for (const char c : path) {
        switch (c) {
        case '\a':
            quoted += "\\a";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\v':
            quoted += "\\v";
            break;
        case '\f':
            quoted += "\\f";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) {
                quoted += '\\';
                quoted += char('0' + (byte >> 6));
                quoted += char('0' + ((byte >> 3) & 7));
                quoted += char('0' + (byte & 7));
            } else {
                quoted += c;
            }
        }
        }
    }
    return quoted + '"';
}

QByteArray fileDiffHeader(const FileChange& change, bool withFileLines) {
    const FileChange::Side& before = change.oldSide;
    const FileChange::Side& after = change.newSide;
    QByteArray header = "diff --git " + quoteCPath("a/" + oldName(change)) + ' ' +
                        quoteCPath("b/" + pathBytes(change.path)) + '\n';
    if (!before.exists())
        header += "new file mode " + after.mode.toLatin1() + '\n';
    else if (!after.exists())
        header += "deleted file mode " + before.mode.toLatin1() + '\n';
    else if (before.mode != after.mode)
        header += "old mode " + before.mode.toLatin1() + "\nnew mode " + after.mode.toLatin1() + '\n';
    if (change.oldPath && (change.status == ChangeStatus::Renamed || change.status == ChangeStatus::Copied)) {
        const QByteArray verb = change.status == ChangeStatus::Renamed ? "rename" : "copy";
        header += verb + " from " + quoteCPath(oldName(change)) + '\n';
        header += verb + " to " + quoteCPath(pathBytes(change.path)) + '\n';
    }
    if (before.object != after.object) {
        header += "index " + abbreviated(before.object) + ".." + abbreviated(after.object);
        if (before.exists() && after.exists() && before.mode == after.mode)
            header += ' ' + before.mode.toLatin1();
        header += '\n';
    }
    if (withFileLines)
        header += "--- " + sideName(change, false) + "\n+++ " + sideName(change, true) + '\n';
    return header;
}

QByteArray objectDiffForChange(const FileChange& change, const QByteArray& objectDiff) {
    // git's header names the two objects; what follows it, from the first hunk or the binary
    // line on, is the change's own.
    qsizetype start = 0;
    while (start < objectDiff.size()) {
        const QByteArrayView line = QByteArrayView(objectDiff).sliced(start);
        if (line.startsWith("@@"))
            return fileDiffHeader(change, true) + objectDiff.sliced(start);
        if (line.startsWith("Binary files "))
            return fileDiffHeader(change, false) + binaryLine(change);
        const qsizetype end = objectDiff.indexOf('\n', start);
        if (end < 0)
            break;
        start = end + 1;
    }
    return fileDiffHeader(change, false);
}

QByteArray wholeSideDiff(const FileChange& change, bool newSide, const QByteArray& content, bool& cut,
                         std::optional<qint64> lineCount) {
    // This side alone: as an added file (the new side) or a deleted one (the old side).
    FileChange part = change;
    part.oldPath.reset();
    if (newSide) {
        part.status = ChangeStatus::Added;
        part.oldSide = {QStringLiteral("000000"), QString(change.newSide.object.size(), u'0')};
    } else {
        part.status = ChangeStatus::Deleted;
        part.path = change.oldPath.value_or(change.path);
        part.newSide = {QStringLiteral("000000"), QString(change.oldSide.object.size(), u'0')};
    }
    if (content.isEmpty() && !cut)
        return fileDiffHeader(part, false); // an empty file has no lines to show
    // git calls a file binary by a zero byte near its start, or by its attributes, and then
    // counts no lines for it.
    if (content.left(binaryProbeBytes).contains('\0') || !lineCount) {
        cut = false; // one line says it all, however much there was
        return fileDiffHeader(part, false) + binaryLine(part);
    }

    qint64 lines = *lineCount;
    if (!cut)
        lines = content.count('\n') + (content.endsWith('\n') ? 0 : 1);
    const QByteArray range = lines == 1 ? QByteArray("1") : "1," + QByteArray::number(lines);
    QByteArray text = fileDiffHeader(part, true);
    text += newSide ? "@@ -0,0 +" + range + " @@\n" : "@@ -" + range + " +0,0 @@\n";
    const char marker = newSide ? '+' : '-';
    text.reserve(text.size() + content.size() + lines + 32);
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype end = content.indexOf('\n', start);
        text += marker;
        if (end < 0) {
            text += QByteArrayView(content).sliced(start);
            // The read stopped inside this line, which the caller's bound shows as cut.
            if (!cut)
                text += "\n\\ No newline at end of file\n";
            break;
        }
        text += QByteArrayView(content).sliced(start, end + 1 - start);
        start = end + 1;
    }
    return text;
}

QByteArray submoduleDiff(const FileChange& change) {
    return fileDiffHeader(change, true) + "@@ -1 +1 @@\n-Subproject commit " +
           change.oldSide.object.toLatin1() + "\n+Subproject commit " + change.newSide.object.toLatin1() +
           '\n';
}

} // namespace GitParser
