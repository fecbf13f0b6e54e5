/*
 * Runs the GitHub sign-in dialog as a view of the account model's sign-in phase. A fixed symbol
 * and title stay on top, while showPhase() replaces everything below them each time the phase
 * changes: the form, a progress bar, the one-time code or the success message. Buttons start or
 * cancel work on the model, and the result comes back as a new phase rather than as a return
 * value. The chosen method, the token and the Git option are members of the sheet, not of the
 * form, so they survive a rebuild. The make functions fill m_content and the button pointers,
 * which key handling, focus and the enabled state rely on.
 */
#include "github/gui/GitHubSignInSheet.h"

#include "github/GitHubAccountModel.h"
#include "help/gui/HelpButton.h"
#include "platform/PlatformText.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/Workspace.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// The sheet has this width in every phase; fitHeight() works out the height that goes with it.
constexpr int sheetWidth = 460;

} // namespace

// Both pointers are used but not owned. The account must be valid, as it is read right here;
// appState may be null, which just leaves out the help button.
GitHubSignInSheet::GitHubSignInSheet(GitHubAccountModel* account, AppState* appState, QWidget* parent)
    : QDialog(parent)
    , m_account(account)
    , m_appState(appState)
    , m_layout(new QVBoxLayout(this)) {
    setWindowTitle(tr("Sign In to GitHub"));
    // Blocks the window the sheet belongs to, not the whole application.
    setWindowModality(Qt::WindowModal);
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(16);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        tintedSymbolIcon(QStringLiteral("person.badge.key.fill"), palette().color(QPalette::Highlight))
            .pixmap(40, 40));
    symbol->setAlignment(Qt::AlignHCenter);
    symbol->setAccessibleName(QString());
    m_layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = plainLabel(tr("Sign In to GitHub"), this, false);
    title->setFont(scaledFont(font(), 1.35, QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    m_layout->addWidget(title, 0, Qt::AlignHCenter);

    connect(m_account, &GitHubAccountModel::signInPhaseChanged, this, &GitHubSignInSheet::showPhase);
    // Builds the first content from whatever phase the model is in, which need not be idle.
    showPhase();
}

// Choosing the method already shown returns early, so the form and the keyboard focus in it are
// left alone. A real change rebuilds the form, since the two methods have different fields.
void GitHubSignInSheet::setMethod(Method method) {
    if (m_method == method)
        return;
    m_method = method;
    showPhase();
}

void GitHubSignInSheet::signIn() {
    // Not tied to the sheet: closing it does not stop the attempt, and the sheet may be gone
    // when the attempt returns.
    QPointer<GitHubSignInSheet> self(this);
    GitHubAccountModel* account = m_account;
    const Method method = m_method;
    const QString token = m_token;
    const bool configureGit = m_configureGit;
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its frame. Captures would live in the lambda object, which is gone at
    // the end of this statement while the coroutine may still be waiting.
    [](QPointer<GitHubSignInSheet> self, GitHubAccountModel* account, Method method, QString token,
       bool configureGit) -> QCoro::Task<> {
        if (method == Method::Token)
            co_await account->signIn(token, configureGit);
        else
            co_await account->signInWithBrowser(configureGit);
        if (!self)
            co_return;
        // The token is dropped after success and failure alike, so another token attempt needs it
        // entered again. The member is cleared separately because the content shown by now may
        // have no token field.
        self->m_token.clear();
        if (self->m_tokenField)
            self->m_tokenField->clear();
        // Harmless when the current content has no sign-in button, as the method then returns at
        // once.
        self->updateSignInButton();
    }(self, account, method, token, configureGit);
}

// Leaves the sheet open: the form returns through showPhase() when the model announces the idle
// phase.
void GitHubSignInSheet::cancelSignIn() {
    // The phase is idle before the child ends, so its exit reads as a cancellation.
    m_account->cancelSignIn();
}

// Copies first, so the code is ready to paste by the time the browser takes the focus.
void GitHubSignInSheet::copyCodeAndOpen(const QString& code, const QUrl& url) {
    Clipboard::copyText(code);
    Workspace::openUrl(url);
}

// Puts a space between the characters so that a screen reader spells the code out: "AB12-CD34"
// becomes "One-time code A B 1 2 - C D 3 4".
QString GitHubSignInSheet::accessibleCode(const QString& code) {
    QStringList characters;
    for (const QChar character : code)
        characters << QString(character);
    return tr("One-time code ") + characters.join(QLatin1Char(' '));
}

// QDialog would close the sheet on Escape in every phase. Here the key clicks the current Cancel
// button instead, which closes the sheet from the form but only stops the attempt from the
// progress and code panels. Other keys, among them Return for the default button, stay with
// QDialog.
void GitHubSignInSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape is the Cancel button of whatever content is shown; where there is none it does nothing.
    if (m_cancelButton)
        m_cancelButton->click();
    // Accepted even when no button was clicked, so the key does not travel on to the parent.
    event->accept();
}

// A spontaneous hide comes from the window system, for example when the window is minimised, and
// must leave a login running. A hide by the program cancels, which also puts the phase back to
// idle, so a sheet shown again starts with the form.
void GitHubSignInSheet::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Whatever closed the sheet, no shown failure or success outlives it and no login keeps running.
    if (!event->spontaneous())
        cancelSignIn();
}

// Replaces the content with the one for the current phase. The order matters: note the focus,
// retire the old content, clear the pointers into it, build, then set default button, focus and
// height.
void GitHubSignInSheet::showPhase() {
    using Kind = GitHubAccountModel::SignInPhase::Kind;
    const GitHubAccountModel::SignInPhase phase = m_account->signInPhase();
    // Asked before the old content is hidden, because hiding it moves the focus away. On the first
    // call there is no content and the answer is false.
    const bool hadFocus = m_content && m_content->isAncestorOf(focusWidget());
    if (m_content) {
        // A button of the old content may be the one whose click changed the phase.
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop; without this the old content would stay visible
        // beside the new until then.
        m_content->hide();
        m_content->deleteLater();
    }
    // These all point into the retired content. Each make function sets just the ones it creates,
    // so null tells the other methods that the current content has no such control.
    m_tokenField = nullptr;
    m_signInButton = nullptr;
    m_configureGitBox = nullptr;
    m_cancelButton = nullptr;
    m_defaultButton = nullptr;

    switch (phase.kind()) {
    case Kind::Idle:
    // A failure goes back to the form for another try; makeForm() reads the phase itself and adds
    // the message.
    case Kind::Failed:
        m_content = makeForm();
        break;
    case Kind::Starting:
        m_content = makeProgress(tr("Contacting GitHub…"), true);
        break;
    case Kind::ConfiguringGit:
        // Without a Cancel button, Escape has no effect during this step either.
        m_content = makeProgress(tr("Configuring Git…"), false);
        break;
    case Kind::WaitingForAuthorization:
        m_content = makeCodePanel(phase.code(), phase.url());
        break;
    case Kind::Succeeded:
        m_content = makeSuccess(phase.login());
        break;
    }
    m_layout->addWidget(m_content);
    // A child added to a shown sheet stays hidden until a queued show; shown now, it counts when
    // the height is fitted.
    m_content->show();
    if (m_defaultButton)
        m_defaultButton->setDefault(true);
    // On a visible sheet the token field takes the focus whenever it appears. A default button
    // takes it only if the old content had it, so the focus is not pulled away from elsewhere.
    if (m_tokenField && (hadFocus || isVisible()))
        m_tokenField->setFocus();
    else if (hadFocus && m_defaultButton)
        m_defaultButton->setFocus();
    fitHeight();
}

// Parents the button to m_content, so a make function has to assign m_content before it calls
// this. That is why they set the member themselves as well as returning it.
QPushButton* GitHubSignInSheet::addButton(QHBoxLayout* row, const QString& title) {
    auto* button = new QPushButton(title, m_content);
    // Only the one default button may answer Return.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// Builds the form for m_method and fills it from the sheet's members, so switching method or
// failing to sign in does not reset the Git option.
QWidget* GitHubSignInSheet::makeForm() {
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* picker = new QWidget(m_content);
    picker->setAccessibleName(tr("Method"));
    auto* pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(0);
    // A button group is exclusive by default: one segment stays checked, and clicking it again
    // does not uncheck it.
    auto* group = new QButtonGroup(picker);
    const QList<std::pair<Method, QString>> segments{{Method::Browser, tr("Browser")},
                                                     {Method::Token, tr("Access Token")}};
    for (const auto& [method, title] : segments) {
        auto* segment = new QPushButton(title, picker);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setChecked(method == m_method);
        segment->setObjectName(method == Method::Browser ? QStringLiteral("browserSegment")
                                                         : QStringLiteral("tokenSegment"));
        group->addButton(segment);
        pickerLayout->addWidget(segment, 1);
        const Method chosen = method;
        connect(segment, &QPushButton::clicked, this, [this, chosen] { setMethod(chosen); });
    }
    layout->addWidget(picker);

    if (m_method == Method::Browser) {
        auto* note = plainLabel(
            PlatformText::text(tr("You’ll be given a one-time code to enter on GitHub in your browser. Your "
                                  "credentials are stored by the GitHub CLI in the macOS keychain.")),
            m_content);
        setSecondaryStyle(note);
        layout->addWidget(note);
    } else {
        m_tokenField = new QLineEdit(m_content);
        m_tokenField->setEchoMode(QLineEdit::Password);
        // Asks input methods not to store, predict or capitalise what is typed, which the password
        // echo mode alone concerns only on screen.
        m_tokenField->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                          Qt::ImhNoAutoUppercase);
        m_tokenField->setPlaceholderText(tr("Personal access token"));
        // Filled in before the connection is made, so restoring the text does not run the handler.
        // The sign-in button does not exist yet and gets its state at the end of this method.
        m_tokenField->setText(m_token);
        connect(m_tokenField, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_token = text;
            updateSignInButton();
        });
        layout->addWidget(m_tokenField);

        auto* scopesRow = new QHBoxLayout;
        QFont callout = font();
        callout.setPointSizeF(font().pointSizeF() * 0.92);
        auto* scopes = plainLabel(tr("Needs the repo and read:org scopes."), m_content, false);
        scopes->setFont(callout);
        setSecondaryStyle(scopes);
        scopesRow->addWidget(scopes);
        scopesRow->addStretch(1);
        auto* create = new QPushButton(tr("Create a Token…"), m_content);
        create->setObjectName(QStringLiteral("createTokenLink"));
        setLinkStyle(create);
        create->setAutoDefault(false);
        create->setFont(callout);
        connect(create, &QPushButton::clicked, this,
                [] { Workspace::openUrl(GitHubAccountModel::newTokenURL()); });
        scopesRow->addWidget(create);
        layout->addLayout(scopesRow);
    }

    m_configureGitBox = new QCheckBox(tr("Use this account for Git over HTTPS"), m_content);
    m_configureGitBox->setChecked(m_configureGit);
    // Kept in the member at every toggle, because the checkbox goes away with the form while
    // signIn() reads the member.
    connect(m_configureGitBox, &QCheckBox::toggled, this, [this](bool on) { m_configureGit = on; });
    layout->addWidget(m_configureGitBox);
    auto* explanation =
        plainLabel(tr("Adds the GitHub CLI as a credential helper in your global Git configuration "
                      "so HTTPS pushes and pulls are authenticated."),
                   m_content);
    explanation->setFont(captionFont(font()));
    setSecondaryStyle(explanation);
    // Under the checkbox's text, not under its box.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_configureGitBox) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_configureGitBox);
    // With a box 16 wide and a gap of 6, the text starts 22 pixels in.
    explanation->setContentsMargins(indent, 0, 0, 0);
    // A negative spacer that undoes most of the layout's own gap: 12 plus (2 - 12) leaves 2 pixels
    // between the checkbox and its explanation.
    layout->addSpacing(2 - layout->spacing());
    layout->addWidget(explanation);

    const GitHubAccountModel::SignInPhase phase = m_account->signInPhase();
    if (phase.kind() == GitHubAccountModel::SignInPhase::Kind::Failed) {
        QWidget* failure = symbolTextLabel(QStringLiteral("exclamationmark.triangle.fill"), phase.message(),
                                           systemColor(SystemColor::Red, palette()), font(), m_content);
        failure->setObjectName(QStringLiteral("failureMessage"));
        layout->addWidget(failure);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    if (m_appState) {
        auto* help = new HelpButton(HelpTopic::GitHubAccount, m_appState, m_content);
        help->setObjectName(QStringLiteral("helpButton"));
        buttons->addWidget(help);
    }
    buttons->addStretch(1);
    m_cancelButton = addButton(buttons, tr("Cancel"));
    // Closes the sheet, unlike Cancel in the progress and code panels, which calls cancelSignIn()
    // and returns to the form.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_signInButton =
        addButton(buttons, m_method == Method::Browser ? tr("Sign In with Browser") : tr("Sign In"));
    connect(m_signInButton, &QPushButton::clicked, this, &GitHubSignInSheet::signIn);
    m_defaultButton = m_signInButton;
    layout->addLayout(buttons);
    // Has to follow the creation of the button. It disables Sign In when the token method is
    // chosen and no token has been entered.
    updateSignInButton();
    return m_content;
}

QWidget* GitHubSignInSheet::makeProgress(const QString& text, bool cancellable) {
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* bar = new QProgressBar(m_content);
    // An equal minimum and maximum of 0 make the bar show activity without a percentage, as the
    // duration is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(text);
    layout->addWidget(bar);
    auto* label = plainLabel(text, m_content, false);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    // The Cancel button is left null otherwise, which is what turns Escape off for this content.
    if (cancellable) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        m_cancelButton = addButton(row, tr("Cancel"));
        connect(m_cancelButton, &QPushButton::clicked, this, &GitHubSignInSheet::cancelSignIn);
        row->addStretch(1);
        layout->addLayout(row);
    }
    return m_content;
}

// Shows the code until the phase changes. Return triggers copying and opening, which can be
// repeated, since the button neither closes the sheet nor alters the phase.
QWidget* GitHubSignInSheet::makeCodePanel(const QString& code, const QUrl& url) {
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* prompt = plainLabel(tr("Enter this code on GitHub:"), m_content, false);
    setSecondaryStyle(prompt);
    layout->addWidget(prompt, 0, Qt::AlignHCenter);

    auto* codeLabel = plainLabel(code, m_content, false);
    codeLabel->setObjectName(QStringLiteral("oneTimeCode"));
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Scales with the dialog's font: 34 points at a font size of 13, about 26 at a size of 10.
    codeFont.setPointSizeF(34 * font().pointSizeF() / 13);
    codeFont.setWeight(QFont::DemiBold);
    codeLabel->setFont(codeFont);
    // Lets the user select the code with the mouse and copy it by hand.
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLabel->setAccessibleName(accessibleCode(code));
    layout->addWidget(codeLabel, 0, Qt::AlignHCenter);

    auto* copied = plainLabel(tr("The code has been copied to the clipboard."), m_content, false);
    copied->setFont(captionFont(font()));
    setSecondaryStyle(copied);
    layout->addWidget(copied, 0, Qt::AlignHCenter);

    auto* openRow = new QHBoxLayout;
    openRow->addStretch(1);
    m_defaultButton = addButton(openRow, tr("Copy Code and Open GitHub"));
    // Captures copies, because code and url are references that may no longer be valid when the
    // button is clicked.
    connect(m_defaultButton, &QPushButton::clicked, this, [code, url] { copyCodeAndOpen(code, url); });
    openRow->addStretch(1);
    layout->addLayout(openRow);

    auto* waitingRow = new QHBoxLayout;
    waitingRow->setSpacing(6);
    waitingRow->addStretch(1);
    waitingRow->addWidget(new BusyIndicator(m_content));
    auto* waiting = plainLabel(tr("Waiting for you to authorize in the browser…"), m_content, false);
    setSecondaryStyle(waiting);
    waitingRow->addWidget(waiting);
    waitingRow->addStretch(1);
    layout->addLayout(waitingRow);

    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    m_cancelButton = addButton(cancelRow, tr("Cancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &GitHubSignInSheet::cancelSignIn);
    cancelRow->addStretch(1);
    layout->addLayout(cancelRow);
    return m_content;
}

// Offers Done alone, so Escape has no effect here. Done accepts the dialog, which hides it, and
// hideEvent() then resets the phase so that this message is not shown next time.
QWidget* GitHubSignInSheet::makeSuccess(const QString& login) {
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QFont headline = font();
    headline.setWeight(QFont::Bold);
    // The lookup below relies on symbolTextLabel() holding a QLabel named "text"; renaming that
    // label there would break this panel.
    QWidget* signedIn = symbolTextLabel(QStringLiteral("checkmark.circle.fill"), tr("Signed in as ") + login,
                                        systemColor(SystemColor::Green, palette()), headline, m_content);
    signedIn->setObjectName(QStringLiteral("signedInLabel"));
    // Centred at its own width, a wrapping label would break the login onto a line the sheet has no room for.
    signedIn->findChild<QLabel*>(QStringLiteral("text"))->setWordWrap(false);
    layout->addWidget(signedIn, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_defaultButton = addButton(row, tr("Done"));
    connect(m_defaultButton, &QPushButton::clicked, this, &QDialog::accept);
    row->addStretch(1);
    layout->addLayout(row);
    return m_content;
}

// Enables signing in for the browser method at all times and for a token once it holds something
// other than spaces and tabs. An empty token skips the loop and counts as blank. Returns early for
// content without the button, since signIn() calls this whatever is shown by then.
void GitHubSignInSheet::updateSignInButton() {
    if (!m_signInButton)
        return;
    // Spaces and tabs only: a token of line breaks is left for gh to refuse.
    bool blank = true;
    for (const QChar character : m_token)
        if (character != QLatin1Char(' ') && character != QLatin1Char('\t'))
            blank = false;
    m_signInButton->setEnabled(m_method == Method::Browser || !blank);
}

// Runs last in showPhase(), when the new content is in place and shown. Activating the layout
// first makes it measure that content and not the one before.
void GitHubSignInSheet::fitHeight() {
    m_layout->activate();
    // Wrapped labels grow taller as the width shrinks, so the height is asked for at the sheet's
    // width; the plain size hint serves when nothing wraps.
    const int height = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(sheetWidth)
                                                     : m_layout->totalSizeHint().height();
    // Fixes both dimensions, so the user cannot resize the sheet and the next phase sets its own
    // height.
    setFixedSize(sheetWidth, height);
}
