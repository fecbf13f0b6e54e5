#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class DialogPresentation;
class RepositoryModel;
class RepositoryView;
class QStackedLayout;

// The content of the main window: the repository window while a repository is open, else the
// welcome screen; around it the folder chooser, the "Unable to Open Repository" alert, the GitHub
// sign-in sheet and the two launch tasks.
class ContentView : public QWidget {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& identifier)>;

    ContentView(AppState* appState, OpenWindow openWindow, QWidget* parent = nullptr);
    ~ContentView() override;

    // What the window shows: a RepositoryView or the WelcomeView.
    QWidget* currentView() const;
    RepositoryView* repositoryView() const;

    // The folder chooser's result: the chosen folder, or none for a failure.
    void handleImport(const std::optional<QString>& folder);
    // After the sign-in sheet has gone away.
    void signInSheetDismissed();

    // The dialogs shown for the three application values.
    QDialog* openPanel() const;
    QDialog* openFailureAlert() const;
    QDialog* signInSheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContent();
    void presentOpenPanel();
    void presentOpenFailure();
    void presentSignIn();
    void startLaunchTasks();

    AppState* m_appState;
    OpenWindow m_openWindow;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_current;
    std::shared_ptr<RepositoryModel> m_shownModel;
    DialogPresentation* m_openPanel;
    DialogPresentation* m_openFailure;
    DialogPresentation* m_signIn;
    bool m_launched = false;
};
