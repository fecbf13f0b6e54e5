#pragma once

#include "git/GitHubCLI.h"

#include <QLatin1String>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// The GitHub account as gh knows it. The program keeps no credentials: every question
// about the account is a `gh auth` run in the home folder. Lives on the main thread.
class GitHubAccountModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(GitHubAccountModel::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> gitProtocol READ gitProtocol NOTIFY gitProtocolChanged)
    Q_PROPERTY(GitHubAccountModel::SignInPhase signInPhase READ signInPhase WRITE setSignInPhase NOTIFY
                   signInPhaseChanged)

public:
    // What gh reports for the GitHub host. Compared by case and payload.
    class Status {
    public:
        enum class Kind { SignedIn, Invalid, Checking, GhMissing, SignedOut };

        static Status signedIn(QString login) { return Status(Kind::SignedIn, std::move(login), {}); }
        static Status invalid(QString login, QString message) {
            return Status(Kind::Invalid, std::move(login), std::move(message));
        }
        static Status checking() { return Status(Kind::Checking, {}, {}); }
        static Status ghMissing() { return Status(Kind::GhMissing, {}, {}); }
        static Status signedOut() { return Status(Kind::SignedOut, {}, {}); }

        Status() = default; // checking
        Kind kind() const { return m_kind; }
        bool isSignedIn() const { return m_kind == Kind::SignedIn; }
        // The account name of signedIn and invalid; empty otherwise.
        const QString& login() const { return m_login; }
        // Why an invalid account does not work; empty otherwise.
        const QString& message() const { return m_message; }
        bool operator==(const Status&) const = default;

    private:
        Status(Kind kind, QString login, QString message)
            : m_kind(kind)
            , m_login(std::move(login))
            , m_message(std::move(message)) {}
        Kind m_kind = Kind::Checking;
        QString m_login;
        QString m_message;
    };

    // Progress of the current or last sign-in. Compared by case and payload.
    class SignInPhase {
    public:
        enum class Kind { Idle, Starting, WaitingForAuthorization, ConfiguringGit, Succeeded, Failed };

        static SignInPhase idle() { return SignInPhase(Kind::Idle); }
        static SignInPhase starting() { return SignInPhase(Kind::Starting); }
        // The one-time code ("XXXX-XXXX") to enter at the address.
        static SignInPhase waitingForAuthorization(QString code, QUrl url) {
            SignInPhase phase(Kind::WaitingForAuthorization);
            phase.m_text = std::move(code);
            phase.m_url = std::move(url);
            return phase;
        }
        static SignInPhase configuringGit() { return SignInPhase(Kind::ConfiguringGit); }
        static SignInPhase succeeded(QString login) {
            SignInPhase phase(Kind::Succeeded);
            phase.m_text = std::move(login);
            return phase;
        }
        static SignInPhase failed(QString message) {
            SignInPhase phase(Kind::Failed);
            phase.m_text = std::move(message);
            return phase;
        }

        SignInPhase() = default; // idle
        Kind kind() const { return m_kind; }
        // waitingForAuthorization's code; empty otherwise.
        QString code() const { return m_kind == Kind::WaitingForAuthorization ? m_text : QString(); }
        // waitingForAuthorization's address; empty otherwise.
        const QUrl& url() const { return m_url; }
        // succeeded's login; empty otherwise.
        QString login() const { return m_kind == Kind::Succeeded ? m_text : QString(); }
        // failed's text; empty otherwise.
        QString message() const { return m_kind == Kind::Failed ? m_text : QString(); }
        bool operator==(const SignInPhase&) const = default;

    private:
        explicit SignInPhase(Kind kind)
            : m_kind(kind) {}
        Kind m_kind = Kind::Idle;
        QString m_text;
        QUrl m_url;
    };

    // The one GitHub host the program talks to.
    static constexpr QLatin1String gitHubHost{"github.com"};

    // Locates gh in its fixed folders; runs it in the home folder.
    explicit GitHubAccountModel(QObject* parent = nullptr);
    // Uses the given gh (none: as if gh were not installed).
    explicit GitHubAccountModel(std::optional<GitHubCLI> cli, QObject* parent = nullptr);
    ~GitHubAccountModel() override;

    Status status() const { return m_status; }
    std::optional<QString> gitProtocol() const { return m_gitProtocol; }
    SignInPhase signInPhase() const { return m_signInPhase; }
    // The sign-in sheet's cancel sets idle; the sign-in operations set the rest.
    void setSignInPhase(const SignInPhase& phase);
    // None when no gh executable was found. Set once, never changes.
    const std::optional<GitHubCLI>& cli() const { return m_cli; }

    // Re-reads the account from `gh auth status`. Never throws; a failed query means signedOut.
    QCoro::Task<> refresh();

    // The common start of both `gh auth login` command lines.
    QStringList loginArguments() const;

    // Whether a failure message says that GitHub wants the user to sign in (again).
    static bool isAuthenticationFailure(const QString& message);

    // The device-login page, the token-creation page and the GitHub CLI's download site.
    static const QUrl& deviceLoginURL();
    static const QUrl& newTokenURL();
    static const QUrl& cliDownloadURL();

signals:
    void statusChanged();
    void gitProtocolChanged();
    void signInPhaseChanged();

private:
    void setStatus(const Status& status);
    void setGitProtocol(const std::optional<QString>& protocol);

    std::optional<GitHubCLI> m_cli;
    Status m_status = Status::checking();
    std::optional<QString> m_gitProtocol;
    SignInPhase m_signInPhase = SignInPhase::idle();
};

Q_DECLARE_METATYPE(GitHubAccountModel::Status)
Q_DECLARE_METATYPE(GitHubAccountModel::SignInPhase)
