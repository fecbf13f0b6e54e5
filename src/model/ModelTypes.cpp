/*
 * Derives a sheet's identity and a rebase's branch name, and turns changed file paths into flags
 * for what they touched. fromPaths() first asks whether a path lies in a Git folder and lets
 * classifyGitPath() judge it there; what remains is matched against the work tree. The comparisons
 * are plain text, so a path spelled differently, for instance through a symbolic link, matches
 * neither.
 */
#include "model/ModelTypes.h"

using namespace Qt::StringLiterals;

QString RepositorySheet::id() const {
    switch (kind) {
    case Kind::NewBranch:
        return u"branch-"_s + startPoint.value_or(u"HEAD"_s);
    case Kind::NewTag:
        return u"tag-"_s + target;
    case Kind::Stash:
        return u"stash"_s;
    case Kind::CreatePullRequest:
        return u"pull-request"_s;
    }
    return {};
}

std::optional<QString> OperationInProgress::rebasedBranch() const {
    if (state != RepositoryOperationState::Rebasing)
        return std::nullopt;
    return GitRef::localBranchName(rebaseHeadName);
}

namespace {

RepositoryChanges classifyGitPath(const QString& relative) {
    if (relative.endsWith(u".lock"))
        return {};
    if (relative.startsWith(u"objects/") || relative.startsWith(u"logs/"))
        return {};
    // Tested before the general refs/ rule below, which would report Refs and WorkingCopy instead
    // of Stashes.
    if (relative == u"refs/stash")
        return RepositoryChanges::Stashes;
    // A ref that moved can be the checked-out branch, which changes what the working copy is
    // compared with, hence both flags.
    if (relative == u"HEAD" || relative == u"packed-refs" || relative.startsWith(u"refs/"))
        return RepositoryChanges::Refs | RepositoryChanges::WorkingCopy;
    if (relative == u"index")
        return RepositoryChanges::WorkingCopy;
    if (relative == u"MERGE_HEAD" || relative == u"MERGE_MSG" || relative == u"CHERRY_PICK_HEAD" ||
        relative == u"REVERT_HEAD")
        return RepositoryChanges::WorkingCopy;
    if (relative.startsWith(u"rebase-merge") || relative.startsWith(u"rebase-apply"))
        return RepositoryChanges::WorkingCopy;
    return {};
}

} // namespace

RepositoryChanges RepositoryChanges::fromPaths(const QStringList& paths, const QString& workTree,
                                               const QStringList& gitDirectories) {
    RepositoryChanges changes;
    const QString workTreePrefix = workTree + u'/';
    for (const QString& path : paths) {
        RepositoryChanges added;
        bool inGitDirectory = false;
        for (const QString& gitDirectory : gitDirectories) {
            // The added slash keeps /r/.github from matching /r/.git. The folder itself leaves an
            // empty remainder, which classifies as no change.
            if (path == gitDirectory || path.startsWith(gitDirectory + u'/')) {
                inGitDirectory = true;
                added = classifyGitPath(path.mid(gitDirectory.size() + 1));
                break;
            }
        }
        if (!inGitDirectory && path.startsWith(workTreePrefix)) {
            const QStringList pieces = path.mid(workTreePrefix.size()).split(u'/', Qt::SkipEmptyParts);
            if (!pieces.isEmpty() && pieces.last() == u".DS_Store")
                ;
            else if (pieces.contains(u".git"))
                ;
            else
                added = WorkingCopy;
        }
        if (!added.isEmpty()) {
            changes |= added;
            // With /r/.git/index the value is 1, /r/.git/HEAD makes it 3 and /r/.git/refs/stash
            // makes it 7; after that no path can add anything.
            if (changes == RepositoryChanges(All))
                break;
        }
    }
    return changes;
}
