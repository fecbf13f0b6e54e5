/*
 * Turns stat results into comparable stamps, for one path or for a whole folder tree. The tree
 * walk opens the root, then recurses through folder descriptors, adding to one shared
 * FolderTreeStamp that is sorted only once the walk ends. Files inside the tree are recorded by
 * the inode in the listing, so they cost no stat call of their own.
 */
#include "platform/FileStamp.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

FileStamp stampOf(const struct stat& status) {
    FileStamp stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.modifiedNanoseconds = nanoseconds(status.st_mtim);
    stamp.changedNanoseconds = nanoseconds(status.st_ctim);
    return stamp;
}

// Takes the folder's descriptor and closes it.
void stampFolder(int folder, const QByteArray& path, FolderTreeStamp& tree) {
    struct stat status {};
    // Once fdopendir succeeds the listing owns the descriptor and closedir releases it, so only
    // the failure path closes it by hand.
    DIR* listing = ::fstat(folder, &status) == 0 ? ::fdopendir(folder) : nullptr;
    if (!listing) {
        ::close(folder);
        return;
    }
    // Stamped before the listing is read: a change made during the read leaves the older times
    // here, so a later stamp can differ.
    tree.folders.append({path, stampOf(status)});
    // The root's children get no leading slash: "heads" below the root, then "heads/main" one
    // level down.
    const QByteArray prefix = path.isEmpty() ? path : path + '/';
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems don't report a type. Symbolic links are not followed here, so a linked
        // folder stays a plain entry.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat child {};
            isFolder = ::fstatat(::dirfd(listing), entry->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(child.st_mode);
        }
        if (isFolder) {
            // A subfolder that cannot be opened ends up in neither list.
            const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0)
                stampFolder(child, prefix + name, tree);
        } else {
            tree.entries.append({prefix + name, quint64(entry->d_ino)});
        }
    }
    ::closedir(listing);
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

qint64 FileStamp::clockNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

qint64 FolderTreeStamp::latestNanoseconds() const {
    qint64 latest = 0;
    for (const auto& folder : folders)
        latest = std::max(latest, folder.second.latestNanoseconds());
    return latest;
}

FolderTreeStamp FolderTreeStamp::of(const QString& root) {
    FolderTreeStamp tree;
    const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return tree;
    stampFolder(folder, QByteArray(), tree);
    // readdir promises no order, and operator== compares the lists position by position.
    std::sort(tree.folders.begin(), tree.folders.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(tree.entries.begin(), tree.entries.end());
    return tree;
}
