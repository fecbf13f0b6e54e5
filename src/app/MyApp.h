#pragma once

#include "model/AppState.h"

#include <QObject>
#include <QPointer>
#include <memory>

class MainWindow;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application: the one AppState, the three windows and the menu bar of the main window.
// Lives on the main thread for the whole process.
class MyApp : public QObject {
    Q_OBJECT
public:
    // Takes the state to hand to every window; creates one when none is given.
    explicit MyApp(std::unique_ptr<AppState> appState = nullptr, QObject* parent = nullptr);
    ~MyApp() override;

    AppState* appState() const { return m_appState.get(); }
    MainWindow* mainWindow() const { return m_mainWindow; }

    // Opens (or brings to the front) the window "main", "help" or "settings".
    void openWindow(const QString& identifier);
    // Switches the help window to the topic (writing it only when it differs) and opens it.
    void showHelp(HelpTopic topic);

    QWidget* helpWindow() const { return m_helpWindow; }
    QWidget* settingsWindow() const { return m_settingsWindow; }

    // The menus, for whoever needs to look at them (tests, the platform's menu bar).
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* openRecentMenu() const { return m_openRecentMenu; }
    QMenu* repositoryMenu() const { return m_repositoryMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }

    struct RepositoryActions {
        QAction* refresh = nullptr;
        QAction* fetch = nullptr;
        QAction* pull = nullptr;
        QAction* push = nullptr;
        QAction* newBranch = nullptr;
        QAction* stashChanges = nullptr;
        QAction* createPullRequest = nullptr;
        QAction* signInToGitHub = nullptr;
    };
    const RepositoryActions& repositoryActions() const { return m_repositoryActions; }

private:
    void commands(QMenuBar* menuBar);
    void fileCommands(QMenu* menu);
    void rebuildOpenRecentMenu();
    void helpCommands(QMenu* menu);
    void repositoryCommands(QMenu* menu);
    void observeRepository();
    void updateRepositoryCommands();

    std::unique_ptr<AppState> m_appState;
    QPointer<MainWindow> m_mainWindow;
    QPointer<QWidget> m_helpWindow;
    QPointer<QWidget> m_settingsWindow;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_openRecentMenu = nullptr;
    QMenu* m_repositoryMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    RepositoryActions m_repositoryActions;
    // Parent of the connections to the current repository model; replaced with the model.
    QPointer<QObject> m_repositoryObserver;
};

// The program: starts what restoring the last repository needs, then the application with its
// main window, and runs it to the end. main() is this alone.
int runPindrel(int argc, char** argv);
