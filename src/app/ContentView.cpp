/*
 * Switches the window between the repository view and the welcome screen, and mirrors three
 * AppState values as dialogs. For each dialog a change signal leads to a present method, which
 * shows or dismisses it, and the callback for its closing writes the value back to AppState. Every
 * present method therefore has to cope with being called while its dialog is already in the wanted
 * state. Two background tasks start when the widget is first shown.
 */
#include "app/ContentView.h"

#include "app/RepositoryView.h"
#include "app/WelcomeView.h"
#include "github/GitHubAccountModel.h"
#include "github/gui/GitHubSignInSheet.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/DialogPresentation.h"
#include "widgets/Alerts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStackedLayout>

ContentView::ContentView(AppState* appState, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_openWindow(std::move(openWindow))
    , m_openPanel(new DialogPresentation(this))
    , m_openFailure(new DialogPresentation(this))
    , m_signIn(new DialogPresentation(this)) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    connect(appState, &AppState::repositoryChanged, this, &ContentView::showContent);
    connect(appState, &AppState::isShowingOpenPanelChanged, this, &ContentView::presentOpenPanel);
    connect(appState, &AppState::errorMessageChanged, this, &ContentView::presentOpenFailure);
    connect(appState, &AppState::isShowingGitHubSignInChanged, this, &ContentView::presentSignIn);
    // The signals report later changes only, so what AppState already holds is applied here once.
    showContent();
    presentOpenPanel();
    presentOpenFailure();
    presentSignIn();
}

ContentView::~ContentView() = default;

QWidget* ContentView::currentView() const {
    return m_current;
}
RepositoryView* ContentView::repositoryView() const {
    return qobject_cast<RepositoryView*>(m_current.data());
}
QDialog* ContentView::openPanel() const {
    return m_openPanel->current();
}
QDialog* ContentView::openFailureAlert() const {
    return m_openFailure->current();
}
QDialog* ContentView::signInSheet() const {
    return m_signIn->current();
}

void ContentView::showContent() {
    const auto model = m_appState->repository();
    // Without the m_current test the first call would return early when no repository is open: the
    // model and m_shownModel are both null then, and no welcome screen would be made.
    if (m_current && model == m_shownModel)
        return;
    // A different model gets a new window content, so no view state carries over.
    m_shownModel = model;
    QWidget* next = nullptr;
    if (model)
        next = new RepositoryView(m_appState, model, this);
    else
        next = new WelcomeView(m_appState, m_openWindow, this);
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (m_current) {
        m_stack->removeWidget(m_current);
        // Deletion waits for the event loop, so the old view survives if one of its own handlers
        // led to this call.
        m_current->deleteLater();
    }
    m_current = next;
    if (!model)
        window()->setWindowTitle(tr("Pindrel"));
}

void ContentView::presentOpenPanel() {
    if (!m_appState->isShowingOpenPanel()) {
        m_openPanel->dismiss();
        return;
    }
    if (m_openPanel->isShowing())
        return;
    auto* dialog = new QFileDialog(this, tr("Open Repository"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_openPanel->present(dialog, [this](QDialog* closed, int result) {
        std::optional<QString> folder;
        // The selection is read before the flag is cleared, because clearing it can lead back into
        // presentOpenPanel() and dismiss the dialog.
        const QStringList files = static_cast<QFileDialog*>(closed)->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            folder = files.first();
        m_appState->setIsShowingOpenPanel(false);
        if (result == QDialog::Accepted)
            handleImport(folder);
    });
}

void ContentView::handleImport(const std::optional<QString>& folder) {
    if (!folder || folder->isEmpty())
        return;
    // The lambda object is gone as soon as this statement ends, while the coroutine may still be
    // suspended. Its values are therefore parameters, which live in the coroutine's frame, and not
    // captures. Nobody awaits the task; it runs on by itself.
    [](AppState* appState, QString folder) -> QCoro::Task<> {
        co_await appState->openRepository(folder);
    }(m_appState, *folder);
}

void ContentView::presentOpenFailure() {
    const auto message = m_appState->errorMessage();
    if (!message) {
        m_openFailure->dismiss();
        return;
    }
    // A second failure while the alert is open replaces its text instead of stacking another box.
    // Setting the text can create a new label, so the plain format is applied again.
    if (auto* shown = qobject_cast<QMessageBox*>(m_openFailure->current())) {
        shown->setInformativeText(*message);
        makePlainText(shown);
        return;
    }
    QMessageBox* box = makeAlert(this, tr("Unable to Open Repository"), *message);
    alertOKButton(box);
    m_openFailure->present(box, [this](QDialog*, int) { m_appState->setErrorMessage(std::nullopt); });
}

void ContentView::presentSignIn() {
    if (!m_appState->isShowingGitHubSignIn()) {
        m_signIn->dismiss();
        return;
    }
    if (m_signIn->isShowing())
        return;
    // Built fresh for every presentation, so it starts in its initial state.
    auto* sheet = new GitHubSignInSheet(m_appState->gitHubAccount(), m_appState, this);
    m_signIn->present(sheet, [this](QDialog*, int) {
        m_appState->setIsShowingGitHubSignIn(false);
        signInSheetDismissed();
    });
}

// Loads pull requests only if the account is signed in, a repository is open and its sidebar shows
// them. Otherwise nothing on screen depends on the new sign-in.
void ContentView::signInSheetDismissed() {
    if (!m_appState->gitHubAccount()->status().isSignedIn())
        return;
    auto model = m_appState->repository();
    if (!model)
        return;
    if (model->sidebarSelection() != SidebarSelection::pullRequests())
        return;
    // The shared_ptr parameter keeps the model alive until the load ends, even if another
    // repository is opened meanwhile.
    [](std::shared_ptr<RepositoryModel> model) -> QCoro::Task<> {
        co_await model->loadPullRequests();
    }(model);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes again each time the widget is hidden and shown; the flag limits the tasks
    // to the first one.
    if (!m_launched) {
        m_launched = true;
        startLaunchTasks();
    }
}

void ContentView::startLaunchTasks() {
    // The account and the state outlive this view; the tasks need nothing else.
    [](GitHubAccountModel* account) -> QCoro::Task<> {
        co_await account->refresh();
    }(m_appState->gitHubAccount());
    [](AppState* appState) -> QCoro::Task<> { co_await appState->restoreLastRepository(); }(m_appState);
}
