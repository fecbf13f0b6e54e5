#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

// Plain values decoded from the JSON that `gh pr list` and `gh pr view` print.
// Optional fields are none when their key is missing or null.

struct GitHubUser {
    std::optional<QString> login;
    std::optional<QString> name;

    // The login when present and not empty, else the name when present and not empty, else "ghost".
    QString displayName() const;
    // What to show for a record's optional author ("ghost" when there is none).
    static QString displayName(const std::optional<GitHubUser>& user);
    bool operator==(const GitHubUser&) const = default;
};

struct GitHubLabel {
    QString name;
    std::optional<QString> color; // six hexadecimal digits, no leading '#'

    bool operator==(const GitHubLabel&) const = default;
};

struct PullRequest {
    qint64 number = 0;
    QString title;
    QString state; // as GitHub reports it: "OPEN", "CLOSED", "MERGED"
    bool isDraft = false;
    std::optional<GitHubUser> author;
    QString headRefName;
    QString baseRefName;
    QDateTime createdAt;
    QDateTime updatedAt;
    QUrl url;
    QList<GitHubLabel> labels;
    std::optional<QString> reviewDecision; // "APPROVED", "CHANGES_REQUESTED", "REVIEW_REQUIRED" or empty

    qint64 id() const { return number; }
    bool operator==(const PullRequest&) const = default;
};

enum class CheckOutcome { Passed, Failed, Pending, Skipped };

struct PullRequestDetail {
    struct Comment {
        std::optional<GitHubUser> author;
        QString body;
        QDateTime createdAt;
        bool operator==(const Comment&) const = default;
    };

    struct Review {
        std::optional<GitHubUser> author;
        QString body;
        QString state; // "APPROVED", "CHANGES_REQUESTED", "COMMENTED", "DISMISSED", "PENDING", ...
        std::optional<QDateTime> submittedAt;
        bool operator==(const Review&) const = default;
    };

    struct File {
        QString path;
        qint64 additions = 0;
        qint64 deletions = 0;

        const QString& id() const { return path; }
        bool operator==(const File&) const = default;
    };

    struct PRCommit {
        QString oid;
        QString messageHeadline;
        std::optional<QDateTime> committedDate;
        std::optional<QList<GitHubUser>> authors;

        const QString& id() const { return oid; }
        bool operator==(const PRCommit&) const = default;
    };

    // One entry of the status rollup: either a check run (name, workflowName, status,
    // conclusion) or a commit-status context (context, state).
    struct Check {
        std::optional<QString> name;
        std::optional<QString> context;
        std::optional<QString> workflowName;
        std::optional<QString> status;
        std::optional<QString> conclusion;
        std::optional<QString> state;

        // "<workflow> / <name or context or "Check">", without the workflow part when it is empty.
        QString displayName() const;
        CheckOutcome outcome() const;
        bool operator==(const Check&) const = default;
    };

    qint64 number = 0;
    QString title;
    QString body;
    QString state;
    bool isDraft = false;
    std::optional<GitHubUser> author;
    QString headRefName;
    QString baseRefName;
    QDateTime createdAt;
    QUrl url;
    QList<GitHubLabel> labels;
    std::optional<QString> reviewDecision;
    std::optional<QString> mergeable; // "CONFLICTING" blocks a merge
    qint64 additions = 0;
    qint64 deletions = 0;
    qint64 changedFiles = 0;
    QList<Comment> comments;
    QList<Review> reviews;
    QList<File> files;
    QList<PRCommit> commits;
    std::optional<QList<Check>> statusCheckRollup; // none: the pull request reports no checks
};

enum class PullRequestFilter { Open, Closed, Merged, All };
enum class PullRequestMergeMethod { Merge, Squash, Rebase };

// Raw values: "open", "closed", "merged", "all" (the `gh pr list --state` value).
QString rawValue(PullRequestFilter filter);
// "Open", "Closed", "Merged", "All".
QString title(PullRequestFilter filter);
std::optional<PullRequestFilter> pullRequestFilterFromRawValue(const QString& raw);
// Every filter in the order the picker offers them.
const QList<PullRequestFilter>& allPullRequestFilters();

// Raw values: "merge", "squash", "rebase"; `gh pr merge` takes "--" followed by it.
QString rawValue(PullRequestMergeMethod method);
// "Create a Merge Commit", "Squash and Merge", "Rebase and Merge".
QString title(PullRequestMergeMethod method);
std::optional<PullRequestMergeMethod> pullRequestMergeMethodFromRawValue(const QString& raw);
const QList<PullRequestMergeMethod>& allPullRequestMergeMethods();

// Decoders of gh's JSON. A document that breaks any rule fails as a whole with a
// GitError "Unexpected response from gh: " followed by what was wrong.
QList<PullRequest> decodePullRequestList(const QString& json);
PullRequestDetail decodePullRequestDetail(const QString& json);

size_t qHash(const GitHubUser& user, size_t seed = 0) noexcept;
size_t qHash(const GitHubLabel& label, size_t seed = 0) noexcept;
size_t qHash(const PullRequest& pullRequest, size_t seed = 0) noexcept;
size_t qHash(const PullRequestDetail::Comment& comment, size_t seed = 0) noexcept;
size_t qHash(const PullRequestDetail::Review& review, size_t seed = 0) noexcept;
size_t qHash(const PullRequestDetail::File& file, size_t seed = 0) noexcept;
size_t qHash(const PullRequestDetail::PRCommit& commit, size_t seed = 0) noexcept;
size_t qHash(const PullRequestDetail::Check& check, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(PullRequest)
Q_DECLARE_METATYPE(PullRequestDetail)
Q_DECLARE_METATYPE(PullRequestFilter)
Q_DECLARE_METATYPE(PullRequestMergeMethod)
