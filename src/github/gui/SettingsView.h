#pragma once

#include <QWidget>
#include <optional>

class AppState;
class GitHubAccountModel;
class DialogPresentation;
class QGroupBox;
class QMessageBox;
class QVBoxLayout;

// The settings window's content: one tab, "Accounts", holding the GitHub account settings.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(AppState* appState, QWidget* parent = nullptr);

private:
    AppState* m_appState;
};

// The GitHub account as gh holds it, with what fits its state: sign in, make gh Git's credential
// helper, sign out, or how to install gh. Every operation is the account model's.
class GitHubAccountSettingsView : public QWidget {
    Q_OBJECT
public:
    GitHubAccountSettingsView(GitHubAccountModel* account, AppState* appState, QWidget* parent = nullptr);

    bool isShowingSignIn() const { return m_isShowingSignIn; }
    bool isConfirmingSignOut() const { return m_isConfirmingSignOut; }
    const std::optional<QString>& message() const { return m_message; }

    void setIsShowingSignIn(bool showing);
    void setIsConfirmingSignOut(bool confirming);
    void setMessage(const std::optional<QString>& message);

    // The section's rows for the current status.
    QWidget* section() const { return m_rows; }
    QDialog* presentedSignIn() const;
    QMessageBox* presentedConfirmation() const;
    QMessageBox* presentedMessage() const;

    // "Sign out of " and the login of a signed-in or broken account, else "GitHub", then "?".
    QString signOutTitle() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void useForGit();
    void confirmSignOut();
    void checkAgain();

    GitHubAccountModel* m_account;
    AppState* m_appState;
    bool m_isShowingSignIn = false;
    bool m_isConfirmingSignOut = false;
    std::optional<QString> m_message;

    QGroupBox* m_group;
    QVBoxLayout* m_groupLayout;
    QWidget* m_rows = nullptr;
    DialogPresentation* m_signIn;
    DialogPresentation* m_confirmation;
    DialogPresentation* m_alert;
};
