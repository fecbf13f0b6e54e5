/*
 * Owns the application state and the windows, fills the menu bar and keeps its repository commands
 * enabled or disabled to match the current model. Menu actions either set a value on AppState or
 * the model, which the views present, or start a task. Changes come back as signals, those of the
 * model through an observer object that is replaced with each repository, and all end in one
 * method that recomputes every flag. The program's entry function fixes the order of startup and
 * shutdown around this object.
 */
#include "app/MyApp.h"

#include "app/MainWindow.h"
#include "github/GitHubAccountModel.h"
#include "github/gui/SettingsView.h"
#include "help/gui/HelpOpener.h"
#include "help/gui/HelpView.h"
#include "model/AppState.h"
#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformText.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/WindowOpener.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <csignal>

MyApp::MyApp(std::unique_ptr<AppState> appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState ? std::move(appState) : std::make_unique<AppState>()) {
    m_mainWindow = new MainWindow(m_appState.get(), [this](const QString& id) { openWindow(id); });
    WindowOpener::install([this](const QString& id) { openWindow(id); });
    HelpOpener::installAppState(m_appState.get());
    // Closing must not delete this window: m_mainWindow is used until the destructor, and
    // openWindow("main") does not build a new one.
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // Creates the actions that updateRepositoryCommands() dereferences without a null check, so it
    // has to come before the first call of that method.
    commands(m_mainWindow->menuBar());

    connect(m_appState.get(), &AppState::repositoryChanged, this, [this] {
        observeRepository();
        updateRepositoryCommands();
    });
    connect(m_appState.get(), &AppState::recentRepositoriesChanged, this, &MyApp::rebuildOpenRecentMenu);
    connect(m_appState->gitHubAccount(), &GitHubAccountModel::statusChanged, this,
            &MyApp::updateRepositoryCommands);
    connect(m_appState->gitHubAccount(), &GitHubAccountModel::oneTimeCodeNeedsCopying, this,
            [](const QString& code) { Clipboard::copyText(code); });
    // The state passed in may already hold a repository, for which no change signal will come.
    observeRepository();
    updateRepositoryCommands();
}

// The windows hold plain pointers to the AppState, so they are deleted here, before the m_appState
// member is destroyed. The two global hooks go first, since they refer to this object and its
// state. A help or settings window that was closed earlier has left a null QPointer, and deleting
// null does nothing.
MyApp::~MyApp() {
    WindowOpener::install(nullptr);
    HelpOpener::installAppState(nullptr);
    delete m_helpWindow;
    delete m_settingsWindow;
    delete m_mainWindow;
}

void MyApp::openWindow(const QString& identifier) {
    QWidget* window = nullptr;
    if (identifier == QLatin1String("main")) {
        window = m_mainWindow;
    } else if (identifier == QLatin1String("help")) {
        // Built anew after the window was closed, so its search starts empty again.
        if (!m_helpWindow) {
            auto* help = new HelpView(m_appState.get());
            // Closing deletes the window, which turns the QPointer null and sends the next request
            // through this branch again.
            help->setAttribute(Qt::WA_DeleteOnClose);
            help->setWindowTitle(tr("Pindrel Help"));
            help->resize(900, 640);
            m_helpWindow = help;
        }
        window = m_helpWindow;
    } else if (identifier == QLatin1String("settings")) {
        if (!m_settingsWindow) {
            auto* settings = new SettingsView(m_appState.get());
            settings->setAttribute(Qt::WA_DeleteOnClose);
            m_settingsWindow = settings;
        }
        window = m_settingsWindow;
    }
    WindowOpener::bringToFront(window);
}

void MyApp::showHelp(HelpTopic topic) {
    HelpOpener::showHelp(m_appState.get(), topic, [this](const QString& id) { openWindow(id); });
}

void MyApp::commands(QMenuBar* menuBar) {
    m_fileMenu = menuBar->addMenu(tr("&File"));
    fileCommands(m_fileMenu);
    m_repositoryMenu = menuBar->addMenu(tr("&Repository"));
    repositoryCommands(m_repositoryMenu);
    m_helpMenu = menuBar->addMenu(tr("&Help"));
    helpCommands(m_helpMenu);
}

void MyApp::fileCommands(QMenu* menu) {
    QAction* open = menu->addAction(tr("Open Repository…"));
    open->setObjectName(QStringLiteral("openRepository")); // the manual reads its keys by this name
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { m_appState->setIsShowingOpenPanel(true); });

    m_openRecentMenu = menu->addMenu(tr("Open Recent"));
    rebuildOpenRecentMenu();

    menu->addSeparator();
    QAction* settings = menu->addAction(tr("Settings…"));
    // On macOS the role moves the entry to the application menu, where users expect it; the same
    // goes for Quit below.
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setObjectName(QStringLiteral("settings"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { openWindow(QStringLiteral("settings")); });

    menu->addSeparator();
    QAction* quit = menu->addAction(tr("Quit"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so the program quits from the event loop, after the menu has finished handling the
    // click.
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
}

// Rebuilds the whole submenu from the current list. clear() also deletes the old actions, as the
// menu owns them, and their connections go with them. The first call comes from fileCommands(),
// once m_openRecentMenu is set.
void MyApp::rebuildOpenRecentMenu() {
    QMenu* menu = m_openRecentMenu;
    menu->clear();
    const auto recent = m_appState->recentRepositories();
    for (const auto& url : recent) {
        // A folder name is not a mnemonic: "R&D" stays "R&D".
        QString title = m_appState->displayName(url);
        QAction* item = menu->addAction(title.replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(item, &QAction::triggered, this, [this, url] {
            // The URL is passed on as a parameter because opening may change the recent list. That
            // rebuilds this menu and deletes the action together with the handler and its captured
            // URL, while the coroutine still needs the value.
            [](AppState* appState, QString url) -> QCoro::Task<> {
                co_await appState->openRepository(url);
            }(m_appState.get(), url);
        });
    }
    if (!recent.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"));
    // With no recent repositories the submenu holds just this entry, disabled.
    clear->setEnabled(!recent.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_appState->clearRecentRepositories(); });
}

void MyApp::helpCommands(QMenu* menu) {
    QAction* help = menu->addAction(tr("Pindrel Help"));
    help->setObjectName(QStringLiteral("pindrelHelp"));
    QList<QKeySequence> helpKeys;
    // PortableText reads the key names in their untranslated form, so the shortcuts do not depend
    // on the user's language.
    for (const QString& keys : PlatformText::helpShortcuts())
        helpKeys << QKeySequence(keys, QKeySequence::PortableText);
    help->setShortcuts(helpKeys);
    // Opens the topic that AppState holds at the time of the click, whereas the entries below each
    // switch to a fixed one.
    connect(help, &QAction::triggered, this, [this] { showHelp(m_appState->helpTopic()); });
    menu->addSeparator();
    const std::pair<QString, HelpTopic> topics[] = {
        {tr("Getting Started"), HelpTopic::GettingStarted},
        {tr("Resolving Conflicts"), HelpTopic::Conflicts},
        {tr("Keyboard Shortcuts"), HelpTopic::Shortcuts},
        {tr("Troubleshooting"), HelpTopic::Troubleshooting},
    };
    for (const auto& [title, topic] : topics) {
        QAction* item = menu->addAction(title);
        // The topic is copied under its own name because a structured binding cannot be captured
        // directly before C++20.
        connect(item, &QAction::triggered, this, [this, topic = topic] { showHelp(topic); });
    }
}

void MyApp::repositoryCommands(QMenu* menu) {
    // The object name lets the manual's shortcut table read the keys from the action itself.
    auto add = [&](const char* name, const QString& title, QKeySequence shortcut, auto handler) {
        QAction* action = menu->addAction(title);
        action->setObjectName(QString::fromLatin1(name));
        // The shortcuts work while the menu is closed, which is why the enabling is kept current.
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto& a = m_repositoryActions;
    // The handlers ask for the repository when they are triggered, not when the menu is built, so
    // the same actions serve whichever repository is open. The four loads run one after the other.
    a.refresh = add("refresh", tr("Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        startModelTask(m_appState->repository(), [](RepositoryModel& model) -> QCoro::Task<> {
            co_await model.loadRefs();
            co_await model.loadHistory();
            co_await model.loadWorkingCopy();
            co_await model.loadStashes();
        });
    });
    menu->addSeparator();
    a.fetch = add("fetch", tr("Fetch"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] {
        startModelTask(m_appState->repository(), [](RepositoryModel& model) { return model.fetch(); });
    });
    a.pull = add("pull", tr("Pull"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] {
        startModelTask(m_appState->repository(),
                       [](RepositoryModel& model) { return model.pull(PullMode::Standard); });
    });
    a.push = add("push", tr("Push"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), [this] {
        startModelTask(m_appState->repository(), [](RepositoryModel& model) { return model.push(false); });
    });
    menu->addSeparator();
    a.newBranch = add("newBranch", tr("New Branch…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), [this] {
        // The model is checked again here although the action is disabled without a repository.
        // Only the sheet value is set; presenting it is up to whoever watches the model.
        if (auto model = m_appState->repository())
            model->setActiveSheet(RepositorySheet::newBranch());
    });
    a.stashChanges =
        add("stashChanges", tr("Stash Changes…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] {
            if (auto model = m_appState->repository())
                model->setActiveSheet(RepositorySheet::stash());
        });
    // An empty key sequence leaves the action without a shortcut.
    a.createPullRequest = add("createPullRequest", tr("Create Pull Request…"), QKeySequence(), [this] {
        if (auto model = m_appState->repository())
            model->setActiveSheet(RepositorySheet::createPullRequest());
    });
    menu->addSeparator();
    a.signInToGitHub = add("signInToGitHub", tr("Sign In to GitHub…"), QKeySequence(),
                           [this] { m_appState->setIsShowingGitHubSignIn(true); });
}

void MyApp::observeRepository() {
    // The observer is the context of the three connections below, so deleting it cuts them all at
    // once. A previous model that a running task still keeps alive can then no longer trigger
    // updates. With no repository the QPointer stays null, which the next delete accepts.
    delete m_repositoryObserver;
    auto model = m_appState->repository();
    if (!model)
        return;
    m_repositoryObserver = new QObject(this);
    RepositoryModel* raw = model.get();
    // One list can hold these signals because they have the same type; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&RepositoryModel::activityChanged, &RepositoryModel::localBranchesChanged,
                        &RepositoryModel::workingCopyChanged})
        connect(raw, signal, m_repositoryObserver, [this] { updateRepositoryCommands(); });
}

// Recomputes every flag from the current state, so it can be called after any change and in any
// order. It must be called whenever a value read here changes, since a stale flag would also leave
// the shortcut in the wrong state.
void MyApp::updateRepositoryCommands() {
    const auto model = m_appState->repository();
    // True while a repository is open and no operation runs in it. Each use of the model below
    // tests this first, which also keeps a null model from being dereferenced.
    const bool ready = model && !model->activity().has_value();
    const auto current = model ? model->currentBranch() : std::nullopt;
    auto& a = m_repositoryActions;
    a.refresh->setEnabled(ready);
    a.fetch->setEnabled(ready);
    // Pull needs an upstream, push just a current branch. On a new local branch without upstream,
    // pull is disabled and push enabled; with no current branch both are disabled.
    a.pull->setEnabled(ready && current && !current->upstream.isEmpty());
    a.push->setEnabled(ready && current.has_value());
    a.newBranch->setEnabled(ready);
    a.stashChanges->setEnabled(ready && !model->workingCopy().isEmpty());
    a.createPullRequest->setEnabled(ready && current && model->gitHub().has_value());
    const GitHubAccountModel* account = m_appState->gitHubAccount();
    // Signing in does not depend on a repository or a running operation, only on the command line
    // tool being found and nobody being signed in yet.
    a.signInToGitHub->setEnabled(account->cli().has_value() && !account->status().isSignedIn());
}

int runPindrel(int argc, char** argv) {
    // A child that exits early must not take the program down with it.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything else, so the history's git runs while the window is made.
    HistoryLoadAhead loadStartedAhead = AppState::startRestoringAhead();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pindrel"));
    QApplication::setApplicationName(QStringLiteral("Pindrel"));
    installIconTheme();

    int status = 0;
    {
        // This block destroys the windows and the state while the QApplication still exists, which
        // widgets require, and before the wait for child processes below.
        auto appState = std::make_unique<AppState>();
        // Handed over before the window opens, because the first show of its content starts
        // restoreLastRepository().
        appState->setLoadStartedAhead(std::move(loadStartedAhead));
        MyApp app(std::move(appState));
        // The help and settings windows cannot bring the main window back, so they close with it.
        QObject::connect(app.mainWindow(), &MainWindow::closed, &application, &QApplication::quit,
                         Qt::QueuedConnection);
        app.openWindow(QStringLiteral("main"));
        // Returns once quit() has been called, by the Quit action or after the main window was
        // closed; its exit code becomes that of the program.
        status = application.exec();
    }
    // Going with the window ended the repository's children; one that ignores that is killed
    // before the program ends, rather than left running after it.
    ChildProcess::awaitTerminations();
    return status;
}
