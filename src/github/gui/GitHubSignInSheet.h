#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>

class AppState;
class GitHubAccountModel;
class QHBoxLayout;
class QVBoxLayout;

// The sheet in which the user signs in to GitHub through gh, with a one-time code confirmed in
// the browser or with a personal access token. It holds only the user's choices; the progress is
// the account model's sign-in phase, and the sheet shows one content per phase.
class GitHubSignInSheet : public QDialog {
    Q_OBJECT
public:
    enum class Method { Browser, Token };

    // The state, when given, lets the sheet's help button open the manual.
    explicit GitHubSignInSheet(GitHubAccountModel* account, AppState* appState = nullptr,
                               QWidget* parent = nullptr);

    Method method() const { return m_method; }
    void setMethod(Method method);
    const QString& token() const { return m_token; }
    bool configureGit() const { return m_configureGit; }

    // Starts the sign-in with the chosen method; the token is cleared when the attempt returns.
    void signIn();
    // Back to the form, ending a browser login that still runs.
    void cancelSignIn();
    // Puts the code on the clipboard and opens the address in the browser.
    static void copyCodeAndOpen(const QString& code, const QUrl& url);

    // The controls of the content on screen (null where the phase shows none).
    QLineEdit* tokenField() const { return m_tokenField; }
    QPushButton* signInButton() const { return m_signInButton; }
    QCheckBox* configureGitBox() const { return m_configureGitBox; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* defaultButton() const { return m_defaultButton; }
    QWidget* content() const { return m_content; }

    // The spoken form of a one-time code: "One-time code A B C D - 1 2 3 4".
    static QString accessibleCode(const QString& code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showPhase();
    QWidget* makeForm();
    QWidget* makeProgress(const QString& text, bool cancellable);
    QWidget* makeCodePanel(const QString& code, const QUrl& url);
    QWidget* makeSuccess(const QString& login);
    QPushButton* addButton(QHBoxLayout* row, const QString& title);
    void updateSignInButton();
    void fitHeight();

    GitHubAccountModel* m_account;
    AppState* m_appState;
    Method m_method = Method::Browser;
    QString m_token;
    bool m_configureGit = true;

    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QPointer<QLineEdit> m_tokenField;
    QPointer<QPushButton> m_signInButton;
    QPointer<QCheckBox> m_configureGitBox;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_defaultButton;
};
