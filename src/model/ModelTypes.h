#pragma once

#include "git/GitTypes.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the sidebar has selected. No selection at all (an empty optional) counts as history.
struct SidebarSelection {
    enum class Kind { Ref, WorkingCopy, History, Stashes, PullRequests };

    Kind kind = Kind::History;
    QString refName; // the ref's full name, for Kind::Ref only

    static SidebarSelection ref(QString fullName) { return {Kind::Ref, std::move(fullName)}; }
    static SidebarSelection workingCopy() { return {Kind::WorkingCopy, {}}; }
    static SidebarSelection history() { return {Kind::History, {}}; }
    static SidebarSelection stashes() { return {Kind::Stashes, {}}; }
    static SidebarSelection pullRequests() { return {Kind::PullRequests, {}}; }

    bool isRef() const { return kind == Kind::Ref; }
    bool operator==(const SidebarSelection& other) const {
        return kind == other.kind && (kind != Kind::Ref || refName == other.refName);
    }
};

inline size_t qHash(const SidebarSelection& selection, size_t seed = 0) noexcept {
    return qHashMulti(seed, int(selection.kind),
                      selection.kind == SidebarSelection::Kind::Ref ? selection.refName : QString());
}

// The sheet the repository window presents. Identified by id(); deliberately without equality,
// so every assignment is a new request.
struct RepositorySheet {
    enum class Kind { NewBranch, NewTag, Stash, CreatePullRequest };

    Kind kind = Kind::Stash;
    std::optional<QString> startPoint; // NewBranch
    QString target;                    // NewTag

    static RepositorySheet newBranch(std::optional<QString> startPoint = std::nullopt) {
        return {Kind::NewBranch, std::move(startPoint), {}};
    }
    static RepositorySheet newTag(QString target) { return {Kind::NewTag, std::nullopt, std::move(target)}; }
    static RepositorySheet stash() { return {Kind::Stash, std::nullopt, {}}; }
    static RepositorySheet createPullRequest() { return {Kind::CreatePullRequest, std::nullopt, {}}; }

    // "branch-<start point or HEAD>", "tag-<target>", "stash", "pull-request".
    QString id() const;
};

// A question the user confirms before a destructive or far-reaching action runs.
// Without equality: every assignment to the model's pendingConfirmation notifies.
struct PendingConfirmation {
    QUuid id = QUuid::createUuid();
    QString title;
    QString message;
    QString actionTitle;
    bool isDestructive = false;
    // Run on the main thread when the user confirms. Actions that touch the model hold it weakly.
    std::function<QCoro::Task<>()> action;

    PendingConfirmation() = default;
    PendingConfirmation(QString title, QString message, QString actionTitle, bool isDestructive,
                        std::function<QCoro::Task<>()> action)
        : title(std::move(title))
        , message(std::move(message))
        , actionTitle(std::move(actionTitle))
        , isDestructive(isDestructive)
        , action(std::move(action)) {}
};

// The operation git has in progress, with what tells it apart from another of its kind: the
// commit a merge, cherry-pick or revert brings in, a rebase's backend with the branch it rebases
// and the commit it rebases onto, or that a rebase-apply session is git am's.
struct OperationInProgress {
    RepositoryOperationState state = RepositoryOperationState::None;
    QString head;                   // MERGE_HEAD, CHERRY_PICK_HEAD or REVERT_HEAD as git wrote it
    QString rebaseBackend;          // "merge" or "apply"
    QString rebaseHeadName;         // "refs/heads/main", or "detached HEAD"
    QString rebaseOnto;             // the commit's full hash
    bool isApplyingMailbox = false; // git am, which keeps its session in rebase-apply too

    // The short name of the branch a rebase rebases; none for a detached one or no rebase.
    std::optional<QString> rebasedBranch() const;
    bool operator==(const OperationInProgress&) const = default;
};

// What a batch of file events touched, as flags.
struct RepositoryChanges {
    enum Flag : int { WorkingCopy = 1, Refs = 2, Stashes = 4, All = 7 };

    int rawValue = 0;

    constexpr RepositoryChanges() = default;
    constexpr RepositoryChanges(int raw)
        : rawValue(raw & All) {}

    // Classifies changed paths against the work tree and the Git folders (exact text comparisons).
    static RepositoryChanges fromPaths(const QStringList& paths, const QString& workTree,
                                       const QStringList& gitDirectories);

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(RepositoryChanges other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool intersects(RepositoryChanges other) const { return (rawValue & other.rawValue) != 0; }
    constexpr RepositoryChanges operator|(RepositoryChanges other) const { return rawValue | other.rawValue; }
    constexpr RepositoryChanges operator&(RepositoryChanges other) const { return rawValue & other.rawValue; }
    RepositoryChanges& operator|=(RepositoryChanges other) {
        rawValue |= other.rawValue;
        return *this;
    }
    constexpr bool operator==(const RepositoryChanges&) const = default;
};

// The strategy of a pull.
enum class PullMode { Standard = 0, Merge = 1, Rebase = 2, FastForwardOnly = 3 };

// The kind of a reset.
enum class ResetMode { Soft = 0, Mixed = 1, Hard = 2 };

Q_DECLARE_METATYPE(SidebarSelection)
Q_DECLARE_METATYPE(RepositorySheet)
Q_DECLARE_METATYPE(PendingConfirmation)
Q_DECLARE_METATYPE(OperationInProgress)
