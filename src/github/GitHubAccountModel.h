#pragma once

#include "git/GitHubCLI.h"
#include "git/StreamingProcess.h"

#include <QLatin1String>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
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
    Q_PROPERTY(bool isSigningInWithBrowser READ isSigningInWithBrowser NOTIFY loginProcessChanged)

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

    // The `gh auth login --web` child while it runs; none otherwise. Every assignment notifies.
    const std::shared_ptr<StreamingProcess>& loginProcess() const { return m_loginProcess; }
    bool isSigningInWithBrowser() const { return m_loginProcess != nullptr; }

    // Re-reads the account from `gh auth status`. Never throws; a failed query means signedOut.
    // Only the newest of overlapping refreshes writes its answer.
    QCoro::Task<> refresh();

    // Signs in through the browser with a one-time code. Never throws: the outcome is the final
    // sign-in phase.
    QCoro::Task<> signInWithBrowser(bool configureGit);
    // Signs in with a personal access token, which reaches gh on standard input only. Never throws.
    QCoro::Task<> signIn(QString token, bool configureGit);
    // After a successful login: optionally makes gh Git's credential helper, then refreshes.
    QCoro::Task<> finishSignIn(bool configureGit);
    // `gh auth setup-git`; throws its GitError.
    QCoro::Task<> configureGitCredentialHelper();
    // Signs the current account out; throws its GitError and then leaves the status as it was.
    QCoro::Task<> signOut();
    // Returns to idle and ends a running browser login.
    void cancelSignIn();

    // Takes the one-time code (and the address, when there is one) from the login output so far.
    void handleLoginOutput(const QString& outputSoFar, const std::shared_ptr<StreamingProcess>& child);
    // The last meaningful line of a failed login's output.
    static QString loginFailureMessage(const QString& output);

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
    void loginProcessChanged();
    // An older gh cannot put the one-time code on the clipboard itself; the window does.
    void oneTimeCodeNeedsCopying(const QString& code);

private:
    void setStatus(const Status& status);
    void setGitProtocol(const std::optional<QString>& protocol);
    void setLoginProcess(std::shared_ptr<StreamingProcess> process);
    QCoro::Task<> refreshWithOlderForm(quint64 generation);
    QCoro::Task<> runBrowserLogin(bool configureGit);

    std::optional<GitHubCLI> m_cli;
    Status m_status = Status::checking();
    std::optional<QString> m_gitProtocol;
    SignInPhase m_signInPhase = SignInPhase::idle();
    std::shared_ptr<StreamingProcess> m_loginProcess;
    quint64 m_refreshGeneration = 0;
    // Older gh releases (Debian 12 ships 2.23) refuse `auth status --json`, `auth login --clipboard
    // --skip-ssh-key` and `auth logout --user`. Once gh answers "unknown flag" to one of them, its
    // older form is used for the rest of the program's run.
    bool m_olderStatusForm = false;
    bool m_olderLoginForm = false;
    bool m_olderLogoutForm = false;
};

Q_DECLARE_METATYPE(GitHubAccountModel::Status)
Q_DECLARE_METATYPE(GitHubAccountModel::SignInPhase)
