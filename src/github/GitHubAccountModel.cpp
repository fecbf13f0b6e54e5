#include "github/GitHubAccountModel.h"

#include "github/JsonReader.h"

#include <QDir>
#include <QPointer>

namespace {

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

GitHubAccountModel::GitHubAccountModel(std::optional<GitHubCLI> cli, QObject* parent)
    : QObject(parent)
    , m_cli(std::move(cli)) {
    if (!m_cli)
        m_status = Status::ghMissing();
}

GitHubAccountModel::~GitHubAccountModel() = default;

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

QString invalidCredentialsMessage() {
    return GitHubAccountModel::tr("The saved credentials are no longer valid.");
}
} // namespace

QCoro::Task<> GitHubAccountModel::refresh() {
    if (!m_cli) {
        setStatus(Status::ghMissing());
        co_return;
    }
    // The model may be destroyed while gh runs; the copy of the CLI and the guard keep
    // this coroutine away from freed memory.
    const QPointer<GitHubAccountModel> self(this);
    const GitHubCLI cli = *m_cli;
    const QStringList arguments = statusArguments();
    const QSet<int> acceptedExitCodes = statusExitCodes();
    std::optional<QString> output;
    try {
        output = co_await cli.run(arguments, std::nullopt, acceptedExitCodes);
    } catch (...) {
        // The failure text may quote gh's output; it is neither kept nor shown.
    }
    if (!self)
        co_return;
    if (!output) {
        self->setStatus(Status::signedOut());
        co_return;
    }

    QList<AuthEntry> entries;
    try {
        entries = decodeAuthStatus(*output).value(QString(gitHubHost));
    } catch (const json::DecodeError&) {
        self->setStatus(Status::signedOut());
        co_return;
    }
    if (entries.isEmpty()) {
        self->setStatus(Status::signedOut());
        co_return;
    }
    auto chosen = std::find_if(entries.cbegin(), entries.cend(), [](const AuthEntry& e) { return e.active; });
    const AuthEntry& entry = chosen != entries.cend() ? *chosen : entries.first();

    self->setGitProtocol(entry.gitProtocol);
    if (entry.state == successState())
        self->setStatus(Status::signedIn(entry.login));
    else
        self->setStatus(Status::invalid(entry.login, entry.error.value_or(invalidCredentialsMessage())));
}

QStringList GitHubAccountModel::loginArguments() const {
    return {QStringLiteral("auth"),           QStringLiteral("login"),
            QStringLiteral("--hostname"),     QString(gitHubHost),
            QStringLiteral("--git-protocol"), m_gitProtocol.value_or(QStringLiteral("https"))};
}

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

const QUrl& GitHubAccountModel::deviceLoginURL() {
    static const QUrl url = pageAddress(QStringLiteral("https://%1/login/device").arg(gitHubHost));
    return url;
}

const QUrl& GitHubAccountModel::newTokenURL() {
    static const QUrl url = pageAddress(
        QStringLiteral("https://%1/settings/tokens/new?scopes=repo,read:org,gist&description=Pindrel")
            .arg(gitHubHost));
    return url;
}

const QUrl& GitHubAccountModel::cliDownloadURL() {
    static const QUrl url = pageAddress(QStringLiteral("https://cli.github.com/"));
    return url;
}
