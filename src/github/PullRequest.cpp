/*
 * Turns the JSON text printed by gh into plain pull request values and gives those values display
 * names, check outcomes, raw strings and hashes. A decode function parses the text and hands the
 * root to the read helpers, which build the nested records from the inside out. A
 * json::DecodeError raised on that path leaves as a GitError, so a caller gets a whole value or an
 * exception and no half-filled one. The enum helpers pair a raw string with a translated title,
 * and the reverse lookups search the same lists that are offered for display. The hashes cover the
 * same fields as the defaulted equality, so equal values hash alike.
 */
#include "github/PullRequest.h"

#include "git/GitError.h"
#include "github/JsonReader.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace {

// Mixes in whether a value is present as well as the value, so none and a present empty string
// feed different input to the hash. The result is meant to be the seed of the next call, which is
// how the qHash overloads below chain their fields.
template<typename T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

// Hashes the instant, not the zone, to agree with QDateTime's equality: 12:00 UTC and 14:00 at
// UTC+2 compare equal and must hash alike.
size_t hashDate(const QDateTime& date, size_t seed) {
    return qHash(date.toMSecsSinceEpoch(), seed);
}

// Flipping the lowest seed bit (6 becomes 7) marks that a date is present, so a date at the epoch
// is not mixed in the same way as no date.
size_t hashOptionalDate(const std::optional<QDateTime>& date, size_t seed) {
    return date ? hashDate(*date, seed ^ 1) : qHash(false, seed);
}

// Neither key is required: a user with no login and no name still decodes, and displayName()
// supplies the fallback.
GitHubUser readUser(const json::Object& object) {
    return {object.optionalString(QStringLiteral("login")), object.optionalString(QStringLiteral("name"))};
}

// No author object gives none instead of an error, and the static displayName() then shows
// "ghost".
std::optional<GitHubUser> readAuthor(const json::Object& object) {
    const auto author = object.optionalObject(QStringLiteral("author"));
    return author ? std::optional(readUser(*author)) : std::nullopt;
}

GitHubLabel readLabel(const json::Object& object) {
    return {object.string(QStringLiteral("name")), object.optionalString(QStringLiteral("color"))};
}

QList<GitHubLabel> readLabels(const json::Object& object) {
    return object.list<GitHubLabel>(QStringLiteral("labels"), readLabel);
}

// Reads the shorter record used in lists. The field set is not a subset of readDetail's: updatedAt
// is read here and not there.
PullRequest readPullRequest(const json::Object& o) {
    PullRequest pr;
    pr.number = o.integer(QStringLiteral("number"));
    pr.title = o.string(QStringLiteral("title"));
    pr.state = o.string(QStringLiteral("state"));
    pr.isDraft = o.boolean(QStringLiteral("isDraft"));
    pr.author = readAuthor(o);
    pr.headRefName = o.string(QStringLiteral("headRefName"));
    pr.baseRefName = o.string(QStringLiteral("baseRefName"));
    pr.createdAt = o.date(QStringLiteral("createdAt"));
    pr.updatedAt = o.date(QStringLiteral("updatedAt"));
    pr.url = o.url(QStringLiteral("url"));
    pr.labels = readLabels(o);
    pr.reviewDecision = o.optionalString(QStringLiteral("reviewDecision"));
    return pr;
}

PullRequestDetail::Comment readComment(const json::Object& o) {
    return {readAuthor(o), o.string(QStringLiteral("body")), o.date(QStringLiteral("createdAt"))};
}

// The values follow the declaration order of Review's members. body and state are both strings, so
// swapping them in either place would still compile and silently mix them up.
PullRequestDetail::Review readReview(const json::Object& o) {
    return {readAuthor(o), o.string(QStringLiteral("body")), o.string(QStringLiteral("state")),
            o.optionalDate(QStringLiteral("submittedAt"))};
}

PullRequestDetail::File readFile(const json::Object& o) {
    return {o.string(QStringLiteral("path")), o.integer(QStringLiteral("additions")),
            o.integer(QStringLiteral("deletions"))};
}

// authors stays none when gh gives no list, which equality and the hash keep apart from an empty
// list.
PullRequestDetail::PRCommit readCommit(const json::Object& o) {
    return {o.string(QStringLiteral("oid")), o.string(QStringLiteral("messageHeadline")),
            o.optionalDate(QStringLiteral("committedDate")),
            o.optionalList<GitHubUser>(QStringLiteral("authors"), readUser)};
}

// Each field is optional because a check run and a commit-status context fill different ones. Six
// values of one type in a row must match the member order of Check exactly.
PullRequestDetail::Check readCheck(const json::Object& o) {
    return {o.optionalString(QStringLiteral("name")),         o.optionalString(QStringLiteral("context")),
            o.optionalString(QStringLiteral("workflowName")), o.optionalString(QStringLiteral("status")),
            o.optionalString(QStringLiteral("conclusion")),   o.optionalString(QStringLiteral("state"))};
}

// Reads the full record. A DecodeError from a single nested comment, file or commit abandons the
// whole detail, as nothing here catches it.
PullRequestDetail readDetail(const json::Object& o) {
    PullRequestDetail d;
    d.number = o.integer(QStringLiteral("number"));
    d.title = o.string(QStringLiteral("title"));
    d.body = o.string(QStringLiteral("body"));
    d.state = o.string(QStringLiteral("state"));
    d.isDraft = o.boolean(QStringLiteral("isDraft"));
    d.author = readAuthor(o);
    d.headRefName = o.string(QStringLiteral("headRefName"));
    d.baseRefName = o.string(QStringLiteral("baseRefName"));
    d.createdAt = o.date(QStringLiteral("createdAt"));
    d.url = o.url(QStringLiteral("url"));
    d.labels = readLabels(o);
    d.reviewDecision = o.optionalString(QStringLiteral("reviewDecision"));
    d.mergeable = o.optionalString(QStringLiteral("mergeable"));
    d.additions = o.integer(QStringLiteral("additions"));
    d.deletions = o.integer(QStringLiteral("deletions"));
    d.changedFiles = o.integer(QStringLiteral("changedFiles"));
    d.comments = o.list<PullRequestDetail::Comment>(QStringLiteral("comments"), readComment);
    d.reviews = o.list<PullRequestDetail::Review>(QStringLiteral("reviews"), readReview);
    d.files = o.list<PullRequestDetail::File>(QStringLiteral("files"), readFile);
    d.commits = o.list<PullRequestDetail::PRCommit>(QStringLiteral("commits"), readCommit);
    // The one list of the detail that may be none; an empty list remains a different value.
    d.statusCheckRollup =
        o.optionalList<PullRequestDetail::Check>(QStringLiteral("statusCheckRollup"), readCheck);
    return d;
}

GitError unexpectedResponse(const json::DecodeError& error) {
    return GitError(QStringLiteral("Unexpected response from gh: ") + error.reason());
}

} // namespace

// An empty string counts as absent: an empty login with the name "Octo" gives "Octo".
QString GitHubUser::displayName() const {
    if (login && !login->isEmpty())
        return *login;
    if (name && !name->isEmpty())
        return *name;
    return QStringLiteral("ghost");
}

QString GitHubUser::displayName(const std::optional<GitHubUser>& user) {
    return user ? user->displayName() : QStringLiteral("ghost");
}

QString PullRequestDetail::Check::displayName() const {
    // Presence alone picks the base: a present but empty name stays empty.
    const QString base = name ? *name : context ? *context : QStringLiteral("Check");
    // An empty workflow name is dropped so that no stray separator appears. "CI" with the name
    // "build" gives "CI / build"; "CI" with neither name nor context gives "CI / Check".
    if (workflowName && !workflowName->isEmpty())
        return *workflowName + QStringLiteral(" / ") + base;
    return base;
}

// Takes the first field that is present and not empty, then sorts its upper-case form into an
// outcome. A run with status "COMPLETED" and conclusion "FAILURE" is Failed; one with status
// "IN_PROGRESS" and an empty conclusion falls through to the status and is Pending.
CheckOutcome PullRequestDetail::Check::outcome() const {
    QString value;
    // The order matters: with status first, a finished run would yield "COMPLETED", which matches
    // no list, and a success would read as Pending.
    for (const auto* candidate : {&conclusion, &state, &status}) {
        if (*candidate && !(*candidate)->isEmpty()) {
            value = **candidate;
            break;
        }
    }
    value = value.toUpper();
    if (value == QLatin1String("SUCCESS"))
        return CheckOutcome::Passed;
    static const QStringList failed{"FAILURE",   "ERROR",           "CANCELLED",
                                    "TIMED_OUT", "ACTION_REQUIRED", "STARTUP_FAILURE"};
    if (failed.contains(value))
        return CheckOutcome::Failed;
    static const QStringList skipped{"NEUTRAL", "SKIPPED", "STALE"};
    if (skipped.contains(value))
        return CheckOutcome::Skipped;
    // Also the answer for words not listed above and for a check with no filled field, so an
    // unknown result is not shown as passed.
    return CheckOutcome::Pending;
}

// All leaves the switch instead of returning inside it, so the function has a value on each path.
// With no default label, compilers can warn about an enumerator that is not handled; left
// unhandled, it would turn into "all".
QString rawValue(PullRequestFilter filter) {
    switch (filter) {
    case PullRequestFilter::Open:
        return QStringLiteral("open");
    case PullRequestFilter::Closed:
        return QStringLiteral("closed");
    case PullRequestFilter::Merged:
        return QStringLiteral("merged");
    case PullRequestFilter::All:
        break;
    }
    return QStringLiteral("all");
}

// Free functions have no tr(), so the translation context is spelled out. The texts must remain
// literals here for Qt's tools to collect them.
QString title(PullRequestFilter filter) {
    switch (filter) {
    case PullRequestFilter::Open:
        return QCoreApplication::translate("PullRequestFilter", "Open");
    case PullRequestFilter::Closed:
        return QCoreApplication::translate("PullRequestFilter", "Closed");
    case PullRequestFilter::Merged:
        return QCoreApplication::translate("PullRequestFilter", "Merged");
    case PullRequestFilter::All:
        break;
    }
    return QCoreApplication::translate("PullRequestFilter", "All");
}

// Built on the first call and kept until the program ends, so the reference stays valid. A filter
// left out of this list could not be found by its raw value either.
const QList<PullRequestFilter>& allPullRequestFilters() {
    static const QList<PullRequestFilter> filters{PullRequestFilter::Open, PullRequestFilter::Closed,
                                                  PullRequestFilter::Merged, PullRequestFilter::All};
    return filters;
}

// Compares with rawValue() instead of keeping a second table, so both directions agree. The match
// is exact: "open" gives Open, "Open" gives none.
std::optional<PullRequestFilter> pullRequestFilterFromRawValue(const QString& raw) {
    for (PullRequestFilter filter : allPullRequestFilters()) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

// A method added to the enum but not to this switch would come out as "rebase" and so ask gh for
// the wrong kind of merge.
QString rawValue(PullRequestMergeMethod method) {
    switch (method) {
    case PullRequestMergeMethod::Merge:
        return QStringLiteral("merge");
    case PullRequestMergeMethod::Squash:
        return QStringLiteral("squash");
    case PullRequestMergeMethod::Rebase:
        break;
    }
    return QStringLiteral("rebase");
}

QString title(PullRequestMergeMethod method) {
    switch (method) {
    case PullRequestMergeMethod::Merge:
        return QCoreApplication::translate("PullRequestMergeMethod", "Create a Merge Commit");
    case PullRequestMergeMethod::Squash:
        return QCoreApplication::translate("PullRequestMergeMethod", "Squash and Merge");
    case PullRequestMergeMethod::Rebase:
        break;
    }
    return QCoreApplication::translate("PullRequestMergeMethod", "Rebase and Merge");
}

const QList<PullRequestMergeMethod>& allPullRequestMergeMethods() {
    static const QList<PullRequestMergeMethod> methods{
        PullRequestMergeMethod::Merge, PullRequestMergeMethod::Squash, PullRequestMergeMethod::Rebase};
    return methods;
}

// The same exact search as for filters; none tells the caller that the text names no known method.
std::optional<PullRequestMergeMethod> pullRequestMergeMethodFromRawValue(const QString& raw) {
    for (PullRequestMergeMethod method : allPullRequestMergeMethods()) {
        if (rawValue(method) == raw)
            return method;
    }
    return std::nullopt;
}

// Decodes all entries or throws; an empty array gives an empty list.
QList<PullRequest> decodePullRequestList(const QString& text) {
    try {
        const QJsonValue root = json::parse(text);
        // Thrown inside the try on purpose, so the catch below gives it the same form as the other
        // decode errors.
        if (!root.isArray())
            throw json::DecodeError(QStringLiteral("the document is not a list"));
        const QJsonArray entries = root.toArray();
        QList<PullRequest> result;
        result.reserve(entries.size());
        // The index serves as the entry's path, so the third entry is read under "[2]".
        for (qsizetype i = 0; i < entries.size(); ++i)
            result.append(readPullRequest(json::Object::from(entries.at(i), QStringLiteral("[%1]").arg(i))));
        return result;
    } catch (const json::DecodeError& error) {
        throw unexpectedResponse(error);
    }
}

// Parsing, the check of the root and the reading of fields share one try, so a DecodeError from
// each stage is converted. Exceptions of other types pass through unchanged.
PullRequestDetail decodePullRequestDetail(const QString& text) {
    try {
        return readDetail(json::Object::from(json::parse(text), QString()));
    } catch (const json::DecodeError& error) {
        throw unexpectedResponse(error);
    }
}

// The inner call runs first and seeds the outer one, so the position of a text counts, not just
// its content.
size_t qHash(const GitHubUser& user, size_t seed) noexcept {
    return hashOptional(user.name, hashOptional(user.login, seed));
}

size_t qHash(const GitHubLabel& label, size_t seed) noexcept {
    return hashOptional(label.color, qHash(label.name, seed));
}

// Folds the fields into the seed step by step, because optionals and dates need the helpers above.
// A field may be left out at the cost of more collisions, but hashing something that equality
// ignores would break lookups in hash containers.
size_t qHash(const PullRequest& pr, size_t seed) noexcept {
    seed = qHashMulti(seed, pr.number, pr.title, pr.state, pr.isDraft);
    seed = hashOptional(pr.author, seed);
    seed = qHashMulti(seed, pr.headRefName, pr.baseRefName);
    seed = hashDate(pr.updatedAt, hashDate(pr.createdAt, seed));
    // Hashing the label list relies on the qHash overload for GitHubLabel.
    seed = qHashMulti(seed, pr.url, pr.labels);
    return hashOptional(pr.reviewDecision, seed);
}

size_t qHash(const PullRequestDetail::Comment& comment, size_t seed) noexcept {
    return hashDate(comment.createdAt, qHash(comment.body, hashOptional(comment.author, seed)));
}

size_t qHash(const PullRequestDetail::Review& review, size_t seed) noexcept {
    return hashOptionalDate(review.submittedAt,
                            qHashMulti(hashOptional(review.author, seed), review.body, review.state));
}

size_t qHash(const PullRequestDetail::File& file, size_t seed) noexcept {
    return qHashMulti(seed, file.path, file.additions, file.deletions);
}

size_t qHash(const PullRequestDetail::PRCommit& commit, size_t seed) noexcept {
    seed = qHashMulti(seed, commit.oid, commit.messageHeadline);
    seed = hashOptionalDate(commit.committedDate, seed);
    return hashOptional(commit.authors, seed);
}

// Chains the six fields in a fixed order, so the same text as name or as context enters the hash
// at a different step.
size_t qHash(const PullRequestDetail::Check& check, size_t seed) noexcept {
    for (const auto* field :
         {&check.name, &check.context, &check.workflowName, &check.status, &check.conclusion, &check.state})
        seed = hashOptional(*field, seed);
    return seed;
}
