#pragma once

#include "help/HelpTopic.h"
#include "model/RepositoryModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class GitHubAccountModel;

// The one application-wide state: the open repository, the presentation flags, the message of a
// failed open, the GitHub account, the help topic and the recent repositories (kept in QSettings,
// organisation and application "Pindrel"). Lives on the main thread for the whole process.
class AppState : public QObject {
    Q_OBJECT

    Q_PROPERTY(std::shared_ptr<RepositoryModel> repository READ repository NOTIFY repositoryChanged)
    Q_PROPERTY(bool isShowingOpenPanel READ isShowingOpenPanel WRITE setIsShowingOpenPanel NOTIFY
                   isShowingOpenPanelChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                   errorMessageChanged)
    Q_PROPERTY(bool isShowingGitHubSignIn READ isShowingGitHubSignIn WRITE setIsShowingGitHubSignIn NOTIFY
                   isShowingGitHubSignInChanged)
    Q_PROPERTY(HelpTopic helpTopic READ helpTopic WRITE setHelpTopic NOTIFY helpTopicChanged)
    Q_PROPERTY(QStringList recentRepositories READ recentRepositories WRITE setRecentRepositories NOTIFY
                   recentRepositoriesChanged)
    Q_PROPERTY(bool hasLoadedRecentRepositories READ hasLoadedRecentRepositories WRITE
                   setHasLoadedRecentRepositories NOTIFY hasLoadedRecentRepositoriesChanged)

public:
    static const QString lastRepositoryKey;     // "LastRepositoryPath"
    static const QString recentRepositoriesKey; // "RecentRepositoryPaths"
    static constexpr int recentRepositoriesLimit = 10;

    // Creates the one GitHubAccountModel; runs no command.
    explicit AppState(QObject* parent = nullptr);
    // With the account's gh given (none: as if gh were not installed) instead of located; the
    // repository models it opens use the same executable.
    explicit AppState(std::optional<GitHubCLI> gitHubAccountCLI, QObject* parent = nullptr);
    ~AppState() override;

    const std::shared_ptr<RepositoryModel>& repository() const { return m_repository; }
    bool isShowingOpenPanel() const { return m_isShowingOpenPanel; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    GitHubAccountModel* gitHubAccount() const { return m_gitHubAccount; }
    bool isShowingGitHubSignIn() const { return m_isShowingGitHubSignIn; }
    HelpTopic helpTopic() const { return m_helpTopic; }
    // Folder paths, most recent first, at most 10.
    const QStringList& recentRepositories() const { return m_recentRepositories; }
    bool hasLoadedRecentRepositories() const { return m_hasLoadedRecentRepositories; }

    void setIsShowingOpenPanel(bool value);
    void setErrorMessage(const std::optional<QString>& value);
    void setIsShowingGitHubSignIn(bool value);
    void setHelpTopic(HelpTopic value);
    void setRecentRepositories(const QStringList& value);
    void setHasLoadedRecentRepositories(bool value);

    // Opens the work tree that contains the folder: replaces the model, records it as last and
    // most recent, loads it and starts watching it. A failure goes to errorMessage.
    QCoro::Task<> openRepository(QString folder);
    // Starts, ahead of the window, the history load that restoring the last repository will
    // ask for, so its git runs while the program starts (none when there is no last repository).
    // Needs no application object. The caller gives it to the state with setLoadStartedAhead().
    static HistoryLoadAhead startRestoringAhead();
    // The next opening takes the load along and offers it to the model it opens; a load that
    // model does not adopt, or that no opening takes, ends.
    void setLoadStartedAhead(HistoryLoadAhead load);
    // At launch: opens the last repository when none is open and its folder still exists.
    QCoro::Task<> restoreLastRepository();
    // Reads the recent list on the first call only.
    void loadRecentRepositories();
    void rememberRecentRepository(const QString& folder);
    void forgetRecentRepository(const QString& folder);
    void saveRecentRepositories();
    // The Open Recent menu's Clear Menu.
    void clearRecentRepositories();
    // The folder's name, followed by " — " and its parent's name when another recent entry has the same name.
    QString displayName(const QString& folder) const;

signals:
    void repositoryChanged();
    void isShowingOpenPanelChanged();
    void errorMessageChanged();
    void isShowingGitHubSignInChanged();
    void helpTopicChanged();
    void recentRepositoriesChanged();
    void hasLoadedRecentRepositoriesChanged();

private:
    void setRepository(std::shared_ptr<RepositoryModel> value); // notifies on every assignment

    std::shared_ptr<RepositoryModel> m_repository;
    bool m_isShowingOpenPanel = false;
    std::optional<QString> m_errorMessage;
    GitHubAccountModel* m_gitHubAccount = nullptr; // child of this object
    bool m_isShowingGitHubSignIn = false;
    HelpTopic m_helpTopic = HelpTopic::GettingStarted;
    QStringList m_recentRepositories;
    bool m_hasLoadedRecentRepositories = false;
    // Set when the caller chose gh: the executable (or none) for every repository model.
    std::optional<std::optional<QString>> m_repositoryGitHubExecutable;
    HistoryLoadAhead m_loadStartedAhead;
};
