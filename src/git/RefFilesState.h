#pragma once

#include "platform/FileStamp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The files in which git keeps a repository's refs, HEAD and stash list, as they stand at one
// moment, by what the file system tells of them rather than their content: git changes a ref
// by renaming a new file into place or removing one, which changes the folder's times and the
// entry's inode, and it replaces HEAD and packed-refs the same way. A reading is certain when
// every time it notes is older than the clock as the reading began, so any later change carries
// a newer time; a state read later is unchanged from an earlier one only when both are certain
// and the same git folders show all of it alike.
class RefFilesState {
public:
    // Names the git folders; run in the repository's folder, its output is what read() takes.
    static const QStringList& revParseArguments(); // rev-parse --absolute-git-dir --git-common-dir

    // Blocking, and runs no git. `folder` is where that rev-parse ran (a relative common folder
    // is taken from there). Invalid when the output names no folder or a folder is not there.
    static RefFilesState read(const QString& folder, const QString& revParseOutput);
    // For a work tree's root, whose git folders it finds as git lays them out (a .git folder, or a
    // .git file naming the git folder, with a commondir file in a linked work tree's). Invalid
    // when the root holds neither.
    static RefFilesState readWorkTree(const QString& workTree);

    bool isValid() const { return m_isValid; }
    // Both valid and certain, the same folders, all of it alike. An invalid state is unchanged
    // from none.
    bool isUnchangedFrom(const RefFilesState& other) const;

private:
    static RefFilesState readFolders(const QString& gitFolder, const QString& commonFolder);
    // One reading; `latest` receives the latest time it noted.
    static RefFilesState readOnce(const QString& gitFolder, const QString& commonFolder, qint64& latest);

    bool m_isValid = false;
    bool m_isUncertain = false;              // a time as late as its reading (see above)
    QStringList m_folders;                   // the git folder, then the common one
    QList<FileStamp> m_folderStamps;         // compared by identity only: their times move with any lock file
    QList<std::optional<FileStamp>> m_files; // HEAD, packed-refs, the stash log
    QList<FolderTreeStamp> m_trees;          // refs, reftable
};
