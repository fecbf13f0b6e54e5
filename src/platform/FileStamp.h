#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <utility>

// What the file system tells of one file or folder at a moment: which one it is (device and
// inode) and which version (size, and the times of its last change, to the nanosecond). A file
// replaced by a new one under the same name, as git writes its refs (a lock file renamed over
// the old one), is another file.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0; // of the inode: also a rename or a change of mode

    bool operator==(const FileStamp&) const = default;
    bool isSameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    qint64 latestNanoseconds() const { return std::max(modifiedNanoseconds, changedNanoseconds); }

    // Follows symbolic links; none when nothing is there or it cannot be read.
    static std::optional<FileStamp> of(const QString& path);
    // The coarse clock that the file system takes its times from, now: a change made from now on
    // carries this time or a later one.
    static qint64 clockNanoseconds();
};

// A folder and everything below it at a moment: each folder's stamp, and each other entry by the
// inode its folder lists for it, without reading the entries themselves (cheap for thousands).
// Adding, removing or renaming anything in a folder changes that folder's times; an entry
// replaced by a new file gets another inode.
struct FolderTreeStamp {
    QList<std::pair<QByteArray, FileStamp>> folders; // by path below the root ("" for the root), sorted
    QList<std::pair<QByteArray, quint64>> entries;   // by path below the root, sorted

    bool operator==(const FolderTreeStamp&) const = default;
    // The latest time of any folder; 0 without folders.
    qint64 latestNanoseconds() const;

    // Empty when the root is not a folder.
    static FolderTreeStamp of(const QString& root);
};
