/*
 * Builds the settings window and its accounts tab, which shows the GitHub account's state and
 * offers the actions that fit it. The rows are a picture of the account model: a button calls the
 * model, and the model's change signals lead to rebuildRows(), so no action edits the rows itself.
 * The sign-in sheet, the sign-out question and the message each have their own DialogPresentation
 * and a member recording that they are open, which must be cleared on closing. Calls to the model
 * are coroutines that can outlast the view, so they reach it through a QPointer.
 */
#include "github/gui/SettingsView.h"

#include "git/GitError.h"
#include "github/GitHubAccountModel.h"
#include "github/gui/GitHubSignInSheet.h"
#include "model/AppState.h"
#include "platform/PlatformText.h"
#include "platform/gui/DialogPresentation.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/Workspace.h"
#include "widgets/Alerts.h"
#include "widgets/AvatarView.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

SettingsView::SettingsView(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    setWindowTitle(tr("Settings"));
    // A fixed size, so text that needs more room has to wrap or the size has to be changed here.
    setFixedSize(520, 340);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(new GitHubAccountSettingsView(m_appState->gitHubAccount(), m_appState, tabs),
                 symbolIcon(QStringLiteral("person.crop.circle")), tr("Accounts"));
    layout->addWidget(tabs);
}

namespace {

// The red is resolved against the button's own palette once, at creation; only the text colour is
// replaced.
QPushButton* destructiveButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, systemColor(SystemColor::Red, palette));
    button->setPalette(palette);
    return button;
}

// The row has no parent until the caller adds it to a layout, which then owns it. The stretch
// pushes the trailing button to the right edge; it may be null, which leaves the leading one alone
// on the left.
QHBoxLayout* buttonRow(QPushButton* leading, QPushButton* trailing) {
    auto* row = new QHBoxLayout;
    row->addWidget(leading);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return row;
}

} // namespace

GitHubAccountSettingsView::GitHubAccountSettingsView(GitHubAccountModel* account, AppState* appState,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_account(account)
    , m_appState(appState)
    , m_group(new QGroupBox(tr("GitHub"), this))
    , m_groupLayout(new QVBoxLayout(m_group))
    , m_signIn(new DialogPresentation(this))
    , m_confirmation(new DialogPresentation(this))
    , m_alert(new DialogPresentation(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    QLabel* footer =
        plainLabel(PlatformText::text(
                       tr("Used for pull requests and for pushing and pulling over HTTPS. Credentials are "
                          "managed by the GitHub CLI and shared with gh in Terminal.")),
                   this);
    footer->setObjectName(QStringLiteral("sectionFooter"));
    footer->setFont(captionFont(font()));
    setSecondaryStyle(footer);
    layout->addWidget(footer);
    layout->addStretch(1);

    // Passing the view as context ends the connection when the view is destroyed, so the lambda
    // cannot run on a dead one.
    connect(m_account, &GitHubAccountModel::statusChanged, this, [this] {
        rebuildRows();
        // An open question names whoever is signed in now.
        if (auto* box = presentedConfirmation())
            box->setText(signOutTitle());
    });
    connect(m_account, &GitHubAccountModel::gitProtocolChanged, this,
            &GitHubAccountSettingsView::rebuildRows);
    // The signals tell of later changes only, so the rows for the present status are built here.
    rebuildRows();
}

// Used when the question opens and again on each status change while it is open. A login is named
// for a working or an invalid sign-in; the other states give "Sign out of GitHub?".
QString GitHubAccountSettingsView::signOutTitle() const {
    using Kind = GitHubAccountModel::Status::Kind;
    const GitHubAccountModel::Status status = m_account->status();
    const bool named = status.kind() == Kind::SignedIn || status.kind() == Kind::Invalid;
    return tr("Sign out of ") + (named ? status.login() : tr("GitHub")) + QStringLiteral("?");
}

QDialog* GitHubAccountSettingsView::presentedSignIn() const {
    return m_signIn->current();
}

// The cast passes a null on, so callers can use the result as the test for whether the question is
// open.
QMessageBox* GitHubAccountSettingsView::presentedConfirmation() const {
    return qobject_cast<QMessageBox*>(m_confirmation->current());
}

QMessageBox* GitHubAccountSettingsView::presentedMessage() const {
    return qobject_cast<QMessageBox*>(m_alert->current());
}

void GitHubAccountSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Leaving them out means the status is refreshed when the application shows the
    // view, not on each such event.
    if (event->spontaneous())
        return;
    // The account is a parameter, not a capture: captures live in the lambda object, which is gone
    // after this statement, while parameters are copied into the coroutine and survive its
    // suspension. The result arrives through statusChanged.
    [](GitHubAccountModel* account) -> QCoro::Task<> { co_await account->refresh(); }(m_account);
}

// The flag stands for "the sheet is open", and a call that does not change it does nothing, so a
// second click opens no second sheet.
void GitHubAccountSettingsView::setIsShowingSignIn(bool showing) {
    if (m_isShowingSignIn == showing)
        return;
    m_isShowingSignIn = showing;
    if (!showing) {
        m_signIn->dismiss();
        return;
    }
    // Runs when the sheet has closed, however that came about. Without the reset, the next request
    // to sign in would be taken for a repeat and ignored.
    m_signIn->present(new GitHubSignInSheet(m_account, m_appState, this),
                      [this](QDialog*, int) { m_isShowingSignIn = false; });
}

// Only asks; signing out starts once the question is closed with its Sign Out button. The flag
// works as the one for the sign-in sheet does.
void GitHubAccountSettingsView::setIsConfirmingSignOut(bool confirming) {
    if (m_isConfirmingSignOut == confirming)
        return;
    m_isConfirmingSignOut = confirming;
    if (!confirming) {
        m_confirmation->dismiss();
        return;
    }
    QMessageBox* box = makeAlert(this, signOutTitle(),
                                 PlatformText::text(tr("This also signs out the GitHub CLI in Terminal.")));
    box->setIcon(QMessageBox::Question);
    QPushButton* signOut = box->addButton(tr("Sign Out"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Both Escape and Return lead to Cancel, so signing out takes a deliberate click.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    m_confirmation->present(box, [this, signOut](QDialog* closed, int) {
        // The flag is cleared first, so the question can be asked again whatever follows. The
        // closed dialog is the box presented here, which makes the static cast valid; closing it
        // in another way leaves a different button or none, and nothing is signed out.
        m_isConfirmingSignOut = false;
        if (static_cast<QMessageBox*>(closed)->clickedButton() == signOut)
            confirmSignOut();
    });
}

// An empty optional closes the message; a text opens it or replaces the one on show.
void GitHubAccountSettingsView::setMessage(const std::optional<QString>& message) {
    m_message = message;
    if (!message) {
        m_alert->dismiss();
        return;
    }
    // A second result while the message is open changes its text in place, so messages do not pile
    // up.
    if (QMessageBox* shown = presentedMessage()) {
        shown->setInformativeText(*message);
        makePlainText(shown);
        return;
    }
    QMessageBox* box = makeAlert(this, tr("GitHub"), *message);
    box->setIcon(QMessageBox::Information);
    alertOKButton(box);
    // Clears the member directly, since setMessage() would try to dismiss the dialog that is just
    // closing.
    m_alert->present(box, [this](QDialog*, int) { m_message.reset(); });
}

// Reports success and failure alike, because nothing in the rows shows whether git was configured.
void GitHubAccountSettingsView::useForGit() {
    QPointer<GitHubAccountSettingsView> self(this);
    [](QPointer<GitHubAccountSettingsView> self, GitHubAccountModel* account) -> QCoro::Task<> {
        // Filled by either branch and shown after the try block, so there is one place that
        // touches the view.
        std::optional<QString> message;
        try {
            co_await account->configureGitCredentialHelper();
            message = tr("Git will now use your GitHub account for HTTPS remotes on ") +
                      QString(GitHubAccountModel::gitHubHost) + QStringLiteral(".");
        } catch (const std::exception& error) {
            message = errorText(error);
        }
        // The view may have been destroyed during the wait; the QPointer is null then and the
        // result is dropped. The account is a plain pointer and must outlive the call.
        if (self)
            self->setMessage(message);
    }(self, m_account);
}

// Only a failure brings up a message. On success the rows are left to the statusChanged
// connection, which draws the new state.
void GitHubAccountSettingsView::confirmSignOut() {
    QPointer<GitHubAccountSettingsView> self(this);
    [](QPointer<GitHubAccountSettingsView> self, GitHubAccountModel* account) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await account->signOut();
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (failure && self)
            self->setMessage(failure);
    }(self, m_account);
}

// The same refresh as on showing the view, for someone who has installed the tool in the meantime.
void GitHubAccountSettingsView::checkAgain() {
    [](GitHubAccountModel* account) -> QCoro::Task<> { co_await account->refresh(); }(m_account);
}

// Replaces all rows instead of updating them. Everything is a child of one container, so a single
// deletion removes the old widgets and their connections.
void GitHubAccountSettingsView::rebuildRows() {
    using Kind = GitHubAccountModel::Status::Kind;
    if (m_rows) {
        // The old rows may hold the button whose click changed the status.
        m_groupLayout->removeWidget(m_rows);
        // Deletion waits for the event loop, so the old rows are hidden now; otherwise they would
        // stay visible beside the new ones until then.
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(m_group);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    // One copy serves the whole build, so the kind, login and message belong to the same moment.
    const GitHubAccountModel::Status status = m_account->status();

    switch (status.kind()) {
    case Kind::SignedIn: {
        auto* form = new QFormLayout;
        auto* accountValue = new QHBoxLayout;
        accountValue->setSpacing(6);
        accountValue->addWidget(new AvatarView(status.login(), status.login(), 20, m_rows));
        QLabel* login = plainLabel(status.login(), m_rows, false);
        login->setObjectName(QStringLiteral("login"));
        accountValue->addWidget(login);
        accountValue->addStretch(1);
        form->addRow(tr("Account"), accountValue);
        QLabel* protocol =
            plainLabel(m_account->gitProtocol().value_or(QStringLiteral("https")).toUpper(), m_rows, false);
        protocol->setObjectName(QStringLiteral("gitProtocol"));
        form->addRow(tr("Git protocol"), protocol);
        rows->addLayout(form);
        auto* useForGit = new QPushButton(tr("Use for Git over HTTPS"), m_rows);
        useForGit->setToolTip(tr("Configure git to use the GitHub CLI as its credential helper"));
        connect(useForGit, &QPushButton::clicked, this, &GitHubAccountSettingsView::useForGit);
        QPushButton* signOut = destructiveButton(tr("Sign Out…"), m_rows);
        // Opens the question and leaves this button in place; the rows change when the status
        // does.
        connect(signOut, &QPushButton::clicked, this, [this] { setIsConfirmingSignOut(true); });
        rows->addLayout(buttonRow(useForGit, signOut));
        break;
    }
    // The account is still named here although its sign-in fails. Removing it takes the same way
    // as signing out, including the question.
    case Kind::Invalid: {
        QWidget* warning =
            symbolTextLabel(QStringLiteral("exclamationmark.triangle.fill"),
                            tr("The saved sign-in for ") + status.login() + tr(" no longer works."),
                            systemColor(SystemColor::Orange, palette()), font(), m_rows);
        warning->setObjectName(QStringLiteral("invalidWarning"));
        rows->addWidget(warning);
        QLabel* message = plainLabel(status.message(), m_rows);
        message->setObjectName(QStringLiteral("invalidMessage"));
        message->setFont(captionFont(font()));
        setSecondaryStyle(message);
        rows->addWidget(message);
        auto* signInAgain = new QPushButton(tr("Sign In Again…"), m_rows);
        connect(signInAgain, &QPushButton::clicked, this, [this] { setIsShowingSignIn(true); });
        QPushButton* remove = destructiveButton(tr("Remove Account"), m_rows);
        connect(remove, &QPushButton::clicked, this, [this] { setIsConfirmingSignOut(true); });
        rows->addLayout(buttonRow(signInAgain, remove));
        break;
    }
    case Kind::Checking: {
        auto* progress = new QProgressBar(m_rows);
        // An empty range makes the bar a busy indicator without a percentage, since the length of
        // the check is not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(160);
        rows->addWidget(progress, 0, Qt::AlignHCenter);
        break;
    }
    case Kind::GhMissing: {
        rows->addWidget(
            plainLabel(tr("Pindrel uses the GitHub CLI (gh) for pull requests and GitHub sign-in, but "
                          "it isn’t installed."),
                       m_rows));
        auto* form = new QFormLayout;
        QLabel* command = plainLabel(PlatformText::text(QStringLiteral("brew install gh")), m_rows, false);
        command->setObjectName(QStringLiteral("installCommand"));
        command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Lets the command be selected and copied into a terminal.
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(PlatformText::text(tr("Install with Homebrew")), command);
        rows->addLayout(form);
        auto* download = new QPushButton(tr("Download GitHub CLI…"), m_rows);
        setLinkStyle(download);
        connect(download, &QPushButton::clicked, this,
                [] { Workspace::openUrl(GitHubAccountModel::cliDownloadURL()); });
        auto* checkAgain = new QPushButton(tr("Check Again"), m_rows);
        connect(checkAgain, &QPushButton::clicked, this, &GitHubAccountSettingsView::checkAgain);
        rows->addLayout(buttonRow(download, checkAgain));
        break;
    }
    case Kind::SignedOut: {
        auto* form = new QFormLayout;
        form->addRow(tr("Status"), plainLabel(tr("Not signed in"), m_rows, false));
        rows->addLayout(form);
        auto* signIn = new QPushButton(tr("Sign In…"), m_rows);
        connect(signIn, &QPushButton::clicked, this, [this] { setIsShowingSignIn(true); });
        rows->addLayout(buttonRow(signIn, nullptr));
        break;
    }
    }
    // Added after the switch, so each state only has to fill the container. An unhandled state
    // would leave it empty.
    m_groupLayout->addWidget(m_rows);
}
