/*
 * Turns Git's ref names and status letters into the value types, and gives those types their
 * display texts, ids and hashes. Input it does not recognise comes back as an empty optional, as
 * Other or as Unknown, so callers need no error path. The hash functions build on one another: a
 * commit or sidebar ref hashes its refs through the GitRef overload, and a tree node hashes its
 * children recursively. Each one must draw only on fields that operator== compares, so that equal
 * values hash alike.
 */
#include "git/GitTypes.h"

std::optional<RefKind> refKindFromRaw(int raw) {
    // The bounds are the first and last values of RefKind, so a kind added after Other needs the
    // upper one raised.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return RefKind(raw);
}

std::optional<GitRef> GitRef::fromFullName(const QString& fullName) {
    static const QString heads = QStringLiteral("refs/heads/");
    static const QString tags = QStringLiteral("refs/tags/");
    static const QString remotes = QStringLiteral("refs/remotes/");
    static const QString refs = QStringLiteral("refs/");
    // Only the prefix is cut, so slashes in a branch name stay: "refs/heads/fix/a" gives "fix/a".
    if (fullName.startsWith(heads))
        return GitRef{fullName, fullName.mid(heads.size()), RefKind::LocalBranch};
    if (fullName.startsWith(tags))
        return GitRef{fullName, fullName.mid(tags.size()), RefKind::Tag};
    if (fullName.startsWith(remotes)) {
        const QString name = fullName.mid(remotes.size());
        if (name.endsWith(QStringLiteral("/HEAD")))
            return std::nullopt;
        return GitRef{fullName, name, RefKind::RemoteBranch};
    }
    // Has to come before the general refs/ test, which would turn it into an Other ref named
    // "stash".
    if (fullName == QStringLiteral("refs/stash"))
        return std::nullopt;
    if (fullName.startsWith(refs))
        return GitRef{fullName, fullName.mid(refs.size()), RefKind::Other};
    // A name outside refs/, even "HEAD", keeps its whole text as its name and is Other;
    // RefKind::Head is not produced here.
    return GitRef{fullName, fullName, RefKind::Other};
}

std::optional<QString> GitRef::localBranchName(const QString& fullName) {
    const std::optional<GitRef> ref = fromFullName(fullName);
    if (!ref || ref->kind != RefKind::LocalBranch)
        return std::nullopt;
    return ref->name;
}

QString SidebarRef::trackingText() const {
    if (isUpstreamGone)
        return QStringLiteral("gone");
    // Collecting the parts first puts the space only between two counts: 2 and 1 give "↑2 ↓1", 2
    // and 0 give just "↑2".
    QStringList parts;
    if (ahead > 0)
        parts << QStringLiteral("\u2191") + QString::number(ahead);
    if (behind > 0)
        parts << QStringLiteral("\u2193") + QString::number(behind);
    return parts.join(QLatin1Char(' '));
}

ChangeStatus changeStatusFromCode(const QString& code) {
    // A letter followed by a score, such as "R100", is Unknown, so callers pass the letter alone.
    if (code.size() != 1)
        return ChangeStatus::Unknown;
    switch (code.at(0).unicode()) {
    case 'A':
        return ChangeStatus::Added;
    case 'M':
        return ChangeStatus::Modified;
    case 'D':
        return ChangeStatus::Deleted;
    case 'R':
        return ChangeStatus::Renamed;
    case 'C':
        return ChangeStatus::Copied;
    case 'T':
        return ChangeStatus::TypeChanged;
    case 'U':
        return ChangeStatus::Unmerged;
    case '?':
        return ChangeStatus::Untracked;
    default:
        return ChangeStatus::Unknown;
    }
}

QString WorkingCopyItem::areaName(Area area) {
    switch (area) {
    case Area::Staged:
        return QStringLiteral("staged");
    case Area::Unstaged:
        return QStringLiteral("unstaged");
    case Area::Untracked:
        return QStringLiteral("untracked");
    }
    return {};
}

QString WorkingCopyItem::id() const {
    // The area keeps apart two entries for one path that is both staged and unstaged. hasId checks
    // this same layout, so the two change together.
    return areaName(area) + QLatin1Char('-') + path;
}

bool WorkingCopyItem::hasId(QStringView id) const {
    // areaName's texts are literals: this builds no string.
    const QString name = areaName(area);
    // The size test comes first: it keeps the index of the hyphen in range and the name and path
    // from overlapping. For "staged-a.txt" it is 6 + 1 + 5 = 12.
    return id.size() == name.size() + 1 + path.size() && id.endsWith(path) && id.startsWith(name) &&
           id[name.size()] == u'-';
}

HistoryItem HistoryItem::month(QString id, QString title, QList<GraphLane> lanes) {
    HistoryItem item;
    item.kind = Kind::Month;
    item.monthId = std::move(id);
    item.title = std::move(title);
    item.lanes = std::move(lanes);
    return item;
}

HistoryItem HistoryItem::commit(qsizetype index, QString hash) {
    HistoryItem item;
    item.kind = Kind::Commit;
    item.index = index;
    item.hash = std::move(hash);
    return item;
}

size_t qHash(const GitRef& ref, size_t seed) noexcept {
    return ::qHash(ref.fullName, seed);
}

namespace {
size_t hashOptional(const std::optional<QString>& value, size_t seed) noexcept {
    // The flag hashes absent and present-but-empty as different input.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
size_t hashOptional(const std::optional<qint64>& value, size_t seed) noexcept {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
} // namespace

size_t qHash(const Commit& c, size_t seed) noexcept {
    seed = qHashMulti(seed, c.hash, c.parents, c.authorName, c.authorEmail, c.authorDate, c.committerName,
                      c.committerEmail, c.committerDate);
    return qHashMulti(seed, c.refs, c.treeHash, c.subject, c.body);
}

size_t qHash(const SidebarRef& r, size_t seed) noexcept {
    return qHashMulti(seed, r.ref, r.isCurrent, r.upstream, r.ahead, r.behind, r.isUpstreamGone);
}

size_t qHash(const Stash& s, size_t seed) noexcept {
    return qHashMulti(seed, s.hash, s.name, s.date, s.message);
}

size_t qHash(const WorkingCopyItem& item, size_t seed) noexcept {
    // -1 stands for no side, since Us and Them convert to 0 and 1.
    return qHashMulti(hashOptional(item.originalPath, seed), item.path, int(item.status), int(item.area),
                      item.deletedBy ? int(*item.deletedBy) : -1);
}

size_t qHash(const FileChange& change, size_t seed) noexcept {
    // oldSide and newSide are left out: changes that differ only there share a hash, and
    // operator== tells them apart.
    seed = hashOptional(change.oldPath, qHashMulti(seed, int(change.status), change.path));
    return hashOptional(change.deletions, hashOptional(change.additions, seed));
}

size_t qHash(const TreeNode& node, size_t seed) noexcept {
    // has_value() separates an empty folder from a file of the same path, as neither adds any
    // child below.
    seed = qHashMulti(seed, node.path, node.name, node.children.has_value());
    if (node.children)
        for (const TreeNode& child : *node.children)
            seed = qHash(child, seed);
    return seed;
}
