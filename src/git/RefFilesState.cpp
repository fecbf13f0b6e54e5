#include "git/RefFilesState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// The first line of a small file, trimmed; none when it cannot be read.
std::optional<QString> firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

} // namespace

const QStringList& RefFilesState::revParseArguments() {
    static const QStringList arguments{u"rev-parse"_s, u"--absolute-git-dir"_s, u"--git-common-dir"_s};
    return arguments;
}

RefFilesState RefFilesState::read(const QString& folder, const QString& revParseOutput) {
    const QStringList lines = revParseOutput.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    QString commonFolder = lines.size() > 1 ? lines[1] : lines[0];
    if (!QDir::isAbsolutePath(commonFolder))
        commonFolder = QDir(folder).filePath(commonFolder);
    return readFolders(canonical(lines[0]), canonical(commonFolder));
}

RefFilesState RefFilesState::readWorkTree(const QString& workTree) {
    const QString dotGit = QDir(workTree).filePath(u".git"_s);
    const QFileInfo info(dotGit);
    if (info.isDir())
        return readFolders(canonical(dotGit), canonical(dotGit));
    // "gitdir: <folder>", relative to the work tree; a linked work tree's git folder names the
    // common one in its commondir file, relative to itself.
    const std::optional<QString> line = info.isFile() ? firstLine(dotGit) : std::nullopt;
    if (!line || !line->startsWith(u"gitdir:"_s))
        return {};
    const QString gitFolder = canonical(QDir(workTree).filePath(line->mid(7).trimmed()));
    QString commonFolder = gitFolder;
    if (const std::optional<QString> common = firstLine(QDir(gitFolder).filePath(u"commondir"_s)))
        commonFolder = canonical(QDir(gitFolder).filePath(*common));
    return readFolders(gitFolder, commonFolder);
}

RefFilesState RefFilesState::readFolders(const QString& gitFolder, const QString& commonFolder) {
    // A time as late as the clock when the reading began may be shared by a change made just
    // after: once the clock has moved on, a second reading is certain. A clock that never passes
    // the files' times (times in the future) leaves the state uncertain.
    const QDeadlineTimer patience(20);
    for (;;) {
        const qint64 began = FileStamp::clockNanoseconds();
        qint64 latest = 0;
        RefFilesState state = readOnce(gitFolder, commonFolder, latest);
        if (!state.m_isValid || latest < began)
            return state;
        while (FileStamp::clockNanoseconds() <= latest && !patience.hasExpired())
            QThread::usleep(500);
        if (patience.hasExpired()) {
            state.m_isUncertain = true;
            return state;
        }
    }
}

RefFilesState RefFilesState::readOnce(const QString& gitFolder, const QString& commonFolder, qint64& latest) {
    RefFilesState state;
    for (const QString& path : {gitFolder, commonFolder}) {
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        if (!stamp)
            return {};
        state.m_folders << path;
        state.m_folderStamps << *stamp;
    }
    // The stash list is the stash ref's log, which git appends to in place.
    for (const QString& path :
         {gitFolder + u"/HEAD"_s, commonFolder + u"/packed-refs"_s, commonFolder + u"/logs/refs/stash"_s}) {
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        if (stamp)
            latest = std::max(latest, stamp->latestNanoseconds());
        state.m_files << stamp;
    }
    // Loose refs, and the tables of a repository that keeps its refs that way.
    for (const QString& tree : {u"/refs"_s, u"/reftable"_s}) {
        state.m_trees << FolderTreeStamp::of(commonFolder + tree);
        latest = std::max(latest, state.m_trees.last().latestNanoseconds());
    }
    state.m_isValid = true;
    return state;
}

bool RefFilesState::isUnchangedFrom(const RefFilesState& other) const {
    if (!m_isValid || !other.m_isValid || m_isUncertain || other.m_isUncertain ||
        m_folders != other.m_folders || m_files != other.m_files || m_trees != other.m_trees)
        return false;
    for (qsizetype i = 0; i < m_folderStamps.size(); ++i)
        if (!m_folderStamps[i].isSameFile(other.m_folderStamps[i]))
            return false;
    return true;
}
