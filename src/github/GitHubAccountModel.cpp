/*
 * Runs the gh command line tool to find out which GitHub account is signed in, to sign in through
 * the browser or with a token, and to sign out, and publishes the outcome as a status, a git
 * protocol and a sign-in phase. Both ways of signing in meet in finishSignIn(), which can set up
 * git's credentials and then calls refresh(), the step that reads the account back from gh. Each
 * wait for gh may outlast the model, so the coroutines test a QPointer before they touch members
 * again, and a generation counter lets only the newest refresh write. When gh refuses a flag, the
 * older form of that command is used and remembered in a member.
 */
#include "github/GitHubAccountModel.h"

#include "git/ExitCodes.h"
#include "git/GitError.h"
#include "github/JsonReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>

namespace {

// One account as gh reports it. The error and protocol may be absent; state, active and login are
// read as required fields.
struct AuthEntry {
    QString state;
    std::optional<QString> error;
    bool active = false;
    QString login;
    std::optional<QString> gitProtocol;
};

// The answer of `gh auth status --json hosts`: every host's accounts. Any entry of any host
// that breaks the rules makes the whole answer unreadable.
QHash<QString, QList<AuthEntry>> decodeAuthStatus(const QString& text) {
    // The parse and the field readers report bad input by throwing, and refresh() turns a
    // json::DecodeError into the signed-out status.
    const json::Object root = json::Object::from(json::parse(text), QString());
    const json::Object hosts = root.object(QStringLiteral("hosts"));
    QHash<QString, QList<AuthEntry>> result;
    for (auto it = hosts.raw().begin(); it != hosts.raw().end(); ++it) {
        const QString host = it.key();
        result.insert(host, hosts.list<AuthEntry>(host, [](const json::Object& o) {
            return AuthEntry{o.string(QStringLiteral("state")), o.optionalString(QStringLiteral("error")),
                             o.boolean(QStringLiteral("active")), o.string(QStringLiteral("login")),
                             o.optionalString(QStringLiteral("gitProtocol"))};
        }));
    }
    return result;
}

// `gh auth status` exits with 1 when an account does not work; the answer is still printed.
QSet<int> statusExitCodes() {
    return {0, 1};
}

// Built outside the coroutine: GCC 12 rejects braced lists inside a coroutine's co_await.
QStringList statusArguments() {
    return {QStringLiteral("auth"),  QStringLiteral("status"),     QStringLiteral("--json"),
            QStringLiteral("hosts"), QStringLiteral("--hostname"), QString(GitHubAccountModel::gitHubHost)};
}

// Empty when no gh is found. The lookup belongs to construction: refresh() tests m_cli but does
// not search for the executable again.
std::optional<GitHubCLI> locateCli() {
    const std::optional<QString> executable = GitHubCLI::findExecutable();
    if (!executable)
        return std::nullopt;
    return GitHubCLI(*executable, QDir::homePath());
}

// A page address built once; the root folder's file address stands in should the text not parse.
QUrl pageAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl::fromLocalFile(QStringLiteral("/"));
}

} // namespace

GitHubAccountModel::GitHubAccountModel(QObject* parent)
    : GitHubAccountModel(locateCli(), parent) {}

// Takes the CLI from the caller, or none. The status is assigned directly, without setStatus(),
// since nothing can be connected to the signal during construction.
GitHubAccountModel::GitHubAccountModel(std::optional<GitHubCLI> cli, QObject* parent)
    : QObject(parent)
    , m_cli(std::move(cli)) {
    if (!m_cli)
        m_status = Status::ghMissing();
}

GitHubAccountModel::~GitHubAccountModel() = default;

// Like the two setters below, it signals real changes only, so a refresh that brings the same
// answer is silent. The new value is stored before the signal, so a slot that reads it back gets
// the new one.
void GitHubAccountModel::setStatus(const Status& status) {
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void GitHubAccountModel::setGitProtocol(const std::optional<QString>& protocol) {
    if (m_gitProtocol == protocol)
        return;
    m_gitProtocol = protocol;
    emit gitProtocolChanged();
}

void GitHubAccountModel::setSignInPhase(const SignInPhase& phase) {
    if (m_signInPhase == phase)
        return;
    m_signInPhase = phase;
    emit signInPhaseChanged();
}

namespace {
QString successState() {
    return QStringLiteral("success");
}

// Stands in when gh reports an account that does not work but gives no reason.
QString invalidCredentialsMessage() {
    return GitHubAccountModel::tr("The saved credentials are no longer valid.");
}
} // namespace

namespace {

// Recognises a gh that does not know an option, as in "unknown flag: --json". Callers pass it
// error output, a login's merged output or an error message, and then switch to the older
// arguments.
bool refusesAFlag(const QString& text) {
    return text.contains(QLatin1String("unknown flag"));
}

QStringList olderStatusArguments() {
    return {QStringLiteral("auth"), QStringLiteral("status"), QStringLiteral("--hostname"),
            QString(GitHubAccountModel::gitHubHost)};
}

// Builds `gh config get -h <host> <key>`, which prints one value of the host's configuration.
QStringList configArguments(const QString& key) {
    return {QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("-h"),
            QString(GitHubAccountModel::gitHubHost), key};
}

// The first capture of the pattern anywhere in the text; empty when it does not occur.
QString firstCapture(const QString& text, const QString& pattern) {
    // The pattern needs a group of its own, because only group 1 is returned: "configured to use
    // (\S+) protocol" on "configured to use ssh protocol" gives "ssh".
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// Asks gh for the accounts and writes protocol and status, unless a newer refresh has begun
// meanwhile. Failures end as a status and are not thrown to the caller.
QCoro::Task<> GitHubAccountModel::refresh() {
    // Every refresh counts, also one that needs no gh: a sign-in waits for its own to be written.
    const quint64 generation = ++m_refreshGeneration;
    if (!m_cli) {
        setStatus(Status::ghMissing());
        co_return;
    }
    // Once gh has refused --json, the attempt with it is skipped for the rest of this model's
    // life.
    if (m_olderStatusForm) {
        co_await refreshWithOlderForm(generation);
        co_return;
    }
    // The model may be destroyed while gh runs; the copy of the CLI and the guard keep
    // this coroutine away from freed memory.
    const QPointer<GitHubAccountModel> self(this);
    const GitHubCLI cli = *m_cli;
    const QStringList arguments = statusArguments();
    std::optional<GitHubCLI::Output> output;
    try {
        // If this throws, output stays empty and the check further down reports signed out.
        output = co_await cli.runToEnd(arguments);
    } catch (...) {
        // The failure text may quote gh's output; it is neither kept nor shown.
    }
    // The pointer is tested first because the counter is a member. With refresh 1 still waiting
    // when refresh 2 starts, the counter is 2, so 1 returns here and leaves the writing to 2.
    if (!self || generation != self->m_refreshGeneration)
        co_return;
    // This must come before the exit code check: a refusal that exits with 1 would pass there as
    // an ordinary answer and then fail to decode.
    if (output && output->exitCode != 0 && refusesAFlag(output->standardError)) {
        self->m_olderStatusForm = true;
        // The same generation is handed on, so the second attempt still counts as this refresh and
        // finishSignIn() recognises it as its own.
        co_await self->refreshWithOlderForm(generation);
        co_return;
    }
    if (!output || output->signalled || !statusExitCodes().contains(output->exitCode)) {
        self->setStatus(Status::signedOut());
        co_return;
    }

    QList<AuthEntry> entries;
    try {
        // A host that is missing from the answer gives an empty list, which is treated as signed
        // out below.
        entries = decodeAuthStatus(output->standardOutput).value(QString(gitHubHost));
    } catch (const json::DecodeError&) {
        self->setStatus(Status::signedOut());
        co_return;
    }
    if (entries.isEmpty()) {
        self->setStatus(Status::signedOut());
        co_return;
    }
    // The active account wins; with none marked active the first is taken, which exists because an
    // empty list has already returned.
    auto chosen = std::find_if(entries.cbegin(), entries.cend(), [](const AuthEntry& e) { return e.active; });
    const AuthEntry& entry = chosen != entries.cend() ? *chosen : entries.first();

    // Set before the status, so a slot on statusChanged() already sees the matching protocol. The
    // signed-out paths leave the protocol alone, and a later login reuses the last one known.
    self->setGitProtocol(entry.gitProtocol);
    // Any state other than "success" counts as an account that is known but does not work.
    if (entry.state == successState())
        self->setStatus(Status::signedIn(entry.login));
    else
        self->setStatus(Status::invalid(entry.login, entry.error.value_or(invalidCredentialsMessage())));
}

// The older `gh auth status --hostname` answers in prose on its error output and exits with 0
// only when signed in. The account name and protocol come from gh's host configuration, with the
// prose as a fallback (an account given through GH_TOKEN has no configuration entry).
QCoro::Task<> GitHubAccountModel::refreshWithOlderForm(quint64 generation) {
    // Entered with a live model and m_cli set, both checked by refresh(). It does not raise the
    // generation but works under the one it was given.
    const QPointer<GitHubAccountModel> self(this);
    const GitHubCLI cli = *m_cli;
    const QStringList arguments = olderStatusArguments();
    std::optional<GitHubCLI::Output> output;
    try {
        output = co_await cli.runToEnd(arguments);
    } catch (...) {
    }
    if (!self || generation != self->m_refreshGeneration)
        co_return;
    if (!output || output->signalled) {
        self->setStatus(Status::signedOut());
        co_return;
    }
    // The line break keeps the two streams apart, so no pattern can read the end of one and the
    // start of the other as a single line.
    const QString text = output->standardError + QLatin1Char('\n') + output->standardOutput;
    // Escaped so that a dot in the host name matches only a dot.
    const QString host = QRegularExpression::escape(QString(gitHubHost));
    const bool signedIn = output->exitCode == 0;
    // An account gh knows but cannot use needs both exit code 1 and the matching prose. Any other
    // failure is reported as signed out.
    const bool refused =
        output->exitCode == 1 &&
        QRegularExpression(host + QStringLiteral(": authentication failed")).match(text).hasMatch();
    if (!signedIn && !refused) {
        self->setStatus(Status::signedOut());
        co_return;
    }

    const QStringList userArguments = configArguments(QStringLiteral("user"));
    const QStringList protocolArguments = configArguments(QStringLiteral("git_protocol"));
    QString login;
    QString protocol;
    try {
        // A command that ends without success leaves its value empty, and a throw here also skips
        // the protocol query. Either way the prose is searched instead.
        const GitHubCLI::Output user = co_await cli.runToEnd(userArguments);
        if (user.succeeded())
            login = user.standardOutput.trimmed();
        const GitHubCLI::Output configured = co_await cli.runToEnd(protocolArguments);
        if (configured.succeeded())
            protocol = configured.standardOutput.trimmed();
    } catch (...) {
    }
    // Checked again because two more commands have run since the last check.
    if (!self || generation != self->m_refreshGeneration)
        co_return;
    // The group stops at white space, so "Logged in to <host> as octocat (keyring)" gives
    // "octocat".
    if (login.isEmpty())
        login = firstCapture(text, QStringLiteral("Logged in to ") + host + QStringLiteral(" as (\\S+)"));
    if (protocol.isEmpty())
        protocol = firstCapture(text, QStringLiteral("configured to use (\\S+) protocol"));

    // An empty text becomes no value, so that loginArguments() falls back to https rather than
    // passing an empty protocol.
    self->setGitProtocol(protocol.isEmpty() ? std::nullopt : std::optional<QString>(protocol));
    if (signedIn) {
        self->setStatus(Status::signedIn(login));
        co_return;
    }
    // With (?m), ^ and $ match at each line, so this takes one whole list item: "  - The <host>
    // token is invalid." gives the text from "The" on.
    const QString reason =
        firstCapture(text, QStringLiteral("(?m)^\\s*- (The ") + host + QStringLiteral(" token .*)$"))
            .trimmed();
    self->setStatus(Status::invalid(login, reason.isEmpty() ? invalidCredentialsMessage() : reason));
}

// Shared by the browser and the token login, which append their own options. Without a known
// protocol it asks for https.
QStringList GitHubAccountModel::loginArguments() const {
    return {QStringLiteral("auth"),           QStringLiteral("login"),
            QStringLiteral("--hostname"),     QString(gitHubHost),
            QStringLiteral("--git-protocol"), m_gitProtocol.value_or(QStringLiteral("https"))};
}

// Searches a lowered copy of the message, so the markers must be written in lower case: "HTTP 401:
// Bad credentials" becomes "http 401: bad credentials" and matches. Part of a message is enough.
bool GitHubAccountModel::isAuthenticationFailure(const QString& message) {
    static const QStringList markers{
        "http 401",
        "bad credentials",
        "gh auth login",
        "requires authentication",
        "authentication failed",
        "could not read username",
        "terminal prompts disabled",
        "not logged in",
        "invalid username or password",
    };
    const QString lowered = message.toLower();
    return std::any_of(markers.cbegin(), markers.cend(),
                       [&](const QString& marker) { return lowered.contains(marker); });
}

// The address is built on the first call and lives until the program ends, so the returned
// reference stays valid. The two functions below work the same way.
const QUrl& GitHubAccountModel::deviceLoginURL() {
    static const QUrl url = pageAddress(QStringLiteral("https://%1/login/device").arg(gitHubHost));
    return url;
}

const QUrl& GitHubAccountModel::newTokenURL() {
    // The query preselects the token's scopes: repo, read:org and gist.
    static const QUrl url = pageAddress(
        QStringLiteral("https://%1/settings/tokens/new?scopes=repo,read:org,gist&description=Pindrel")
            .arg(gitHubHost));
    return url;
}

const QUrl& GitHubAccountModel::cliDownloadURL() {
    static const QUrl url = pageAddress(QStringLiteral("https://cli.github.com/"));
    return url;
}

// Signals on every call, without comparing. Replacing a process only drops this reference to it
// and does not end the child.
void GitHubAccountModel::setLoginProcess(std::shared_ptr<StreamingProcess> process) {
    m_loginProcess = std::move(process);
    emit loginProcessChanged();
}

namespace {

// Works on its own copy of the list, so the caller's stays as it was. The options must be Latin-1
// text.
QStringList withArguments(QStringList arguments, std::initializer_list<const char*> more) {
    for (const char* argument : more)
        arguments << QString::fromLatin1(argument);
    return arguments;
}

QString signInIncompleteMessage() {
    return GitHubAccountModel::tr("Sign in didn’t complete.");
}

QString gitNotConfiguredPrefix() {
    return GitHubAccountModel::tr("Signed in, but Git couldn’t be configured: ");
}

} // namespace

// The phase is set here rather than in runBrowserLogin(), so a second attempt with the older
// options does not announce the start again. It must be Starting, or handleLoginOutput() ignores
// the code.
QCoro::Task<> GitHubAccountModel::signInWithBrowser(bool configureGit) {
    if (!m_cli)
        co_return;
    setSignInPhase(SignInPhase::starting());
    co_await runBrowserLogin(configureGit);
}

QCoro::Task<> GitHubAccountModel::runBrowserLogin(bool configureGit) {
    const QPointer<GitHubAccountModel> self(this);
    // Copied because the member can change during the wait, while the result has to be judged by
    // the options this child was given.
    const bool olderForm = m_olderLoginForm;
    const QStringList arguments =
        olderForm ? withArguments(loginArguments(), {"--web"})
                  : withArguments(loginArguments(), {"--web", "--clipboard", "--skip-ssh-key"});
    auto child = std::make_shared<StreamingProcess>(m_cli->executable(), arguments, GitHubCLI::environment());
    // Published before the launch, so cancelSignIn() has a process to terminate as soon as one
    // runs.
    setLoginProcess(child);

    // Deliveries come on a background thread; each becomes a main-thread call that is dropped
    // once the model is gone. The child is held weakly so the handler never keeps it alive.
    const std::weak_ptr<StreamingProcess> weakChild = child;
    StreamingProcess::OutputHandler onOutput = [self, weakChild](const QString& outputSoFar) {
        // The call is addressed to qApp because the model may be destroyed on the main thread
        // while this runs on another. The text is captured by value, as the reference need not
        // outlive the handler call.
        QMetaObject::invokeMethod(
            qApp,
            [self, weakChild, outputSoFar] {
                // Both are tested on the main thread, just before use. The locked pointer keeps
                // the process object alive during the call.
                if (const std::shared_ptr<StreamingProcess> delivered = weakChild.lock(); self && delivered)
                    self->handleLoginOutput(outputSoFar, delivered);
            },
            Qt::QueuedConnection);
    };

    // Stays empty when the launch fails. The error is only recorded in the handler, and the phase
    // is set after the checks below.
    std::optional<StreamingProcess::Result> result;
    QString launchFailure;
    try {
        result = co_await child->run(onOutput);
    } catch (const GitError& error) {
        launchFailure = error.message();
    }
    if (!self)
        co_return;
    // A child that an earlier cancel left behind must not judge a newer attempt.
    if (self->m_loginProcess != child)
        co_return;

    // The order of the branches matters. A failed launch has no result for the later ones to read,
    // and a cancelled run must be recognised before its exit is judged, or the signal that ended
    // it would show as a failed sign-in.
    if (!result) {
        self->setSignInPhase(SignInPhase::failed(launchFailure));
    } else if (self->m_signInPhase == SignInPhase::idle()) {
        // Cancelled: nothing more.
    } else if (!olderForm && result->status != 0 && refusesAFlag(result->output)) {
        // Tried once only: the next run sees the member set, so its olderForm is true and it
        // cannot come back here. That run installs and clears its own process, which is why this
        // one returns without the clean-up at the end.
        self->m_olderLoginForm = true;
        co_await self->runBrowserLogin(configureGit);
        co_return;
    } else if (!result->signalled && result->status == 0) {
        co_await self->finishSignIn(configureGit);
        if (!self)
            co_return;
    } else {
        self->setSignInPhase(SignInPhase::failed(loginFailureMessage(result->output)));
    }
    // finishSignIn() waits for gh, and a new attempt may have installed its process by then; that
    // one must stay.
    if (self->m_loginProcess == child)
        self->setLoginProcess(nullptr);
}

// Runs on the main thread with the whole output so far, not just the new part, so a code split
// across two reads is found once it is complete.
void GitHubAccountModel::handleLoginOutput(const QString& outputSoFar,
                                           const std::shared_ptr<StreamingProcess>& child) {
    // Only the first delivery that holds a code gets past this, since the phase changes below.
    // Later ones, and those queued before a cancel, are dropped.
    if (m_signInPhase.kind() != SignInPhase::Kind::Starting)
        return;
    static const QRegularExpression codePattern(QStringLiteral("[A-Z0-9]{4}-[A-Z0-9]{4}"));
    static const QRegularExpression addressPattern(QStringLiteral("https://\\S+"));
    // Matches two groups of four capitals or digits, such as "AB12-CD34". Without one the phase
    // stays Starting and the next delivery is searched from the beginning.
    const QRegularExpressionMatch code = codePattern.match(outputSoFar);
    if (!code.hasMatch())
        return;
    // The fixed page is the default, for output with no address yet or with one that fails the
    // checks.
    QUrl url = deviceLoginURL();
    if (const QRegularExpressionMatch address = addressPattern.match(outputSoFar); address.hasMatch()) {
        const QUrl found(address.captured(0), QUrl::StrictMode);
        // Only GitHub's own page is opened; any other address in the output is not trusted.
        if (found.isValid() && found.scheme() == QLatin1String("https") &&
            found.host() == QString(gitHubHost))
            url = found;
    }
    setSignInPhase(SignInPhase::waitingForAuthorization(code.captured(0), url));
    // The older options lack --clipboard, so gh does not copy the code itself.
    if (m_olderLoginForm)
        emit oneTimeCodeNeedsCopying(code.captured(0));
    // Answers gh's wait for the Enter key. The phase check above keeps this to one newline per
    // sign-in.
    if (child)
        child->send(QStringLiteral("\n"));
}

// Picks the last line that is neither blank nor part of the instructions, as gh's error comes at
// the end. "Open this URL: ...\n  access denied \n" gives "access denied".
QString GitHubAccountModel::loginFailureMessage(const QString& output) {
    QString last;
    for (const QString& piece : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Horizontal white space only: every other line break was split away already.
        qsizetype from = 0;
        // The text kept is the half-open range from `from` to `to`. For a blank piece the two
        // meet, the line is empty and it is skipped.
        qsizetype to = piece.size();
        auto isHorizontal = [](QChar c) {
            return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
        };
        while (from < to && isHorizontal(piece.at(from)))
            ++from;
        while (to > from && isHorizontal(piece.at(to - 1)))
            --to;
        const QString line = piece.mid(from, to - from);
        if (line.isEmpty() || line.contains(QLatin1String("One-time code")) ||
            line.startsWith(QLatin1String("Open this URL")))
            continue;
        last = line;
    }
    return last.isEmpty() ? signInIncompleteMessage() : last;
}

// Signs in with a token the user supplies. A failed gh ends in the failed phase; success goes on
// to finishSignIn(), as in the browser flow.
QCoro::Task<> GitHubAccountModel::signIn(QString token, bool configureGit) {
    if (!m_cli)
        co_return;
    setSignInPhase(SignInPhase::starting());
    const QPointer<GitHubAccountModel> self(this);
    const GitHubCLI cli = *m_cli;
    const QStringList arguments = withArguments(loginArguments(), {"--with-token"});
    // The token goes to gh on standard input only: never on a command line or into a message.
    std::optional<QByteArray> input = token.trimmed().toUtf8();
    token.fill(QLatin1Char(' '));
    token.clear();
    QString failure;
    bool failed = false;
    try {
        co_await cli.run(arguments, input, ExitCodes::onlyZero);
    } catch (const GitError& error) {
        // Kept apart from the text, so an error with an empty message still counts as a failure.
        failed = true;
        failure = error.message();
    }
    input->fill('\0');
    if (!self)
        co_return;
    if (failed) {
        self->setSignInPhase(SignInPhase::failed(failure));
        co_return;
    }
    co_await self->finishSignIn(configureGit);
}

// The common end of both logins. It starts once gh has accepted the account and leaves the phase
// at succeeded or failed, unless the model is destroyed first.
QCoro::Task<> GitHubAccountModel::finishSignIn(bool configureGit) {
    const QPointer<GitHubAccountModel> self(this);
    if (configureGit) {
        setSignInPhase(SignInPhase::configuringGit());
        std::optional<QString> failure;
        try {
            co_await configureGitCredentialHelper();
        } catch (const GitError& error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        if (failure) {
            // The account is signed in even though git could not be set up, so the status is
            // brought up to date before the failure is shown.
            co_await self->refresh();
            if (self)
                self->setSignInPhase(SignInPhase::failed(gitNotConfiguredPrefix() + *failure));
            co_return;
        }
    }
    // A refresh started meanwhile (the settings window opening) makes ours write nothing; ask
    // again until the answer is ours, so the success names the login. A few rounds at most:
    // refreshes that keep overtaking ours must not keep the sign-in from ending.
    constexpr int maximumRounds = 3;
    quint64 ours = 0;
    int round = 0;
    do {
        // The number refresh() is about to take. With the counter at 4 ours is 5; if it reads 6
        // afterwards, another refresh overtook this one and the loop asks again, three times at
        // most.
        ours = self->m_refreshGeneration + 1;
        co_await self->refresh();
    } while (self && self->m_refreshGeneration != ours && ++round < maximumRounds);
    if (!self)
        co_return;
    // The login is read only for the two kinds that carry one. Otherwise the sign-in still
    // succeeds, with an empty name.
    const Status::Kind kind = self->m_status.kind();
    const bool hasLogin = kind == Status::Kind::SignedIn || kind == Status::Kind::Invalid;
    self->setSignInPhase(SignInPhase::succeeded(hasLogin ? self->m_status.login() : QString()));
}

// Makes gh the credential helper git uses for this host. Errors pass to the caller; finishSignIn()
// turns a GitError into the failed phase. Without gh it does nothing.
QCoro::Task<> GitHubAccountModel::configureGitCredentialHelper() {
    if (!m_cli)
        co_return;
    const GitHubCLI cli = *m_cli;
    const QStringList arguments{QStringLiteral("auth"), QStringLiteral("setup-git"),
                                QStringLiteral("--hostname"), QString(gitHubHost)};
    const std::optional<QByteArray> noInput;
    co_await cli.run(arguments, noInput, ExitCodes::onlyZero);
}

// Acts only when the status names an account, working or not. A failure other than a refused flag
// is thrown to the caller, and the status is then not refreshed.
QCoro::Task<> GitHubAccountModel::signOut() {
    const Status::Kind kind = m_status.kind();
    if (!m_cli || (kind != Status::Kind::SignedIn && kind != Status::Kind::Invalid))
        co_return;
    const QPointer<GitHubAccountModel> self(this);
    const GitHubCLI cli = *m_cli;
    const QStringList olderArguments{QStringLiteral("auth"), QStringLiteral("logout"),
                                     QStringLiteral("--hostname"), QString(gitHubHost)};
    // Names the account, since gh can hold several for one host. The older form goes without
    // --user.
    const QStringList arguments = olderArguments + QStringList{QStringLiteral("--user"), m_status.login()};
    const std::optional<QByteArray> noInput;
    if (!m_olderLogoutForm) {
        bool refused = false;
        try {
            co_await cli.run(arguments, noInput, ExitCodes::onlyZero);
        } catch (const GitError& error) {
            if (!refusesAFlag(error.message()))
                throw;
            // Only noted here, because C++ does not allow co_await inside a catch handler; the
            // older command runs below.
            refused = true;
        }
        if (!self)
            co_return;
        if (refused)
            self->m_olderLogoutForm = true;
    }
    // Reached straight after a refusal, and directly on later sign-outs, when the first form is no
    // longer tried.
    if (self->m_olderLogoutForm)
        co_await cli.run(olderArguments, noInput, ExitCodes::onlyZero);
    if (self)
        co_await self->refresh();
}

// Setting the phase to idle tells runBrowserLogin() that the ended child was cancelled, so it
// reports no failure. The process stays in m_loginProcess until that coroutine resumes and clears
// it.
void GitHubAccountModel::cancelSignIn() {
    setSignInPhase(SignInPhase::idle());
    if (m_loginProcess && m_loginProcess->isRunning())
        m_loginProcess->terminate();
}
