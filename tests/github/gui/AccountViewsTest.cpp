/*
 * Clicks and types in the account footer, the sign-in sheet and the settings view, then checks
 * what they show against the model's status and phase. An Account joins a gh with canned replies
 * to an AppState built on it, and the widgets work on that state's model. Results of a gh run
 * arrive through the event loop, so the tests poll with waitUntil or await a refresh before they
 * look. The state is declared before the widgets that point to it and so outlives them.
 */
#include "github/GitHubAccountModel.h"
#include "github/gui/GitHubAccountFooter.h"
#include "github/gui/GitHubSignInSheet.h"
#include "github/gui/SettingsView.h"
#include "help/gui/HelpButton.h"
#include "model/AppState.h"
#include "platform/gui/WindowOpener.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/ScriptedGh.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using Status = GitHubAccountModel::Status;
using SignInPhase = GitHubAccountModel::SignInPhase;

namespace {

// Serves both as the key for the canned reply and as the text by which status runs are counted.
const QString statusPrefix = QStringLiteral("auth status --json hosts --hostname github.com");

// The protocol is a raw piece of JSON with its own leading comma, such as ,"gitProtocol":"ssh", or
// empty to leave the key out. The error text is present for a successful state too, so the state
// has to decide.
QByteArray statusAnswer(const QByteArray& login, const QByteArray& state, const QByteArray& protocol) {
    return "{\"hosts\":{\"github.com\":[{\"state\":\"" + state +
           "\",\"active\":true,\"host\":\"github.com\","
           "\"login\":\"" +
           login + "\",\"tokenSource\":\"keyring\",\"error\":\"token expired\"" + protocol + "}]}}\n";
}

// Records the addresses the program asks the desktop to open, instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URL handlers apply to the whole program, one for each scheme, so both are taken over here
    // and withdrawn in the destructor.
    UrlRecorder() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlRecorder() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;
public slots:
    // Called by name through the meta-object, so it has to be a slot. This is why the class needs
    // Q_OBJECT and the source includes its own moc output at the end.
    void open(const QUrl& url) { opened << url; }
};

// An account whose gh answers the status query as given.
struct Account {
    // Without arguments no reply is registered, which leaves the test to set its own. An empty
    // output with exit status 1 does register one and stands for a signed-out account.
    explicit Account(const QByteArray& statusOutput = {}, int exitCode = 0)
        : state(GitHubCLI(gh.executable(), gh.directory())) {
        if (!statusOutput.isEmpty() || exitCode != 0)
            gh.reply(statusPrefix, statusOutput, exitCode);
    }
    GitHubAccountModel* model() { return state.gitHubAccount(); }
    // Returns once the query has been answered, so the status can be checked on the next line
    // without polling.
    void refresh() { await(model()->refresh()); }
    // Must stay above the state, whose initialiser reads gh's executable and directory: members
    // are built in the order of declaration. The state is also destroyed first.
    FakeGh gh;
    AppState state;
};

QLabel* labelNamed(QWidget* root, const QString& name) {
    return root->findChild<QLabel*>(name);
}

// Visibility is judged relative to the root, so this works for a root that has not been shown
// itself. Returns null when no such button has the title.
QPushButton* buttonTitled(QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->text() == title && button->isVisibleTo(root))
            return button;
    return nullptr;
}

// The titles come in the order in which findChildren returns the buttons, and the tests compare
// that order too.
QStringList visibleButtonTitles(QWidget* root) {
    QStringList titles;
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->isVisibleTo(root))
            titles << button->text();
    return titles;
}

} // namespace

TEST(GitHubAccountFooter, ShowsTheOneControlThatFitsTheStatus) {
    QStringList opened;
    // The opener is shared by the whole program and this one refers to a local list, so it is
    // removed at the end of the test.
    WindowOpener::install([&opened](const QString& identifier) { opened << identifier; });

    {
        // No gh at all. The footer offers the set-up without a refresh, and a click leads to the
        // settings rather than the sign-in sheet.
        AppState missing(std::nullopt);
        GitHubAccountFooter footer(&missing);
        ASSERT_NE(footer.control(), nullptr);
        EXPECT_EQ(footer.control()->accessibleName(), "Set Up GitHub…");
        footer.control()->click();
        EXPECT_EQ(opened, QStringList{"settings"});
        EXPECT_FALSE(missing.isShowingGitHubSignIn());
    }

    // 83 characters, far more than a footer 200 pixels wide can show, so the text has to be cut
    // while the tooltip keeps the whole login.
    const QByteArray longLogin = QByteArray(80, 'o') + "cat";
    Account signedIn(statusAnswer(longLogin, "success", ""));
    GitHubAccountFooter signedInFooter(&signedIn.state);
    // The refresh comes after the footer was built, so the control has to follow the change of
    // status.
    signedIn.refresh();
    signedInFooter.resize(200, 40);
    signedInFooter.show();
    ASSERT_NE(signedInFooter.control(), nullptr);
    EXPECT_TRUE(signedInFooter.control()->text().endsWith(QChar(0x2026))) << "a long login is cut";
    EXPECT_TRUE(signedInFooter.control()->toolTip().contains(QString::fromUtf8(longLogin)));
    EXPECT_TRUE(signedInFooter.control()->toolTip().contains("Signed in to GitHub as "));
    signedInFooter.control()->click();
    // The second entry comes from this click; the first was the set-up button's.
    EXPECT_EQ(opened.size(), 2);

    // gh exits with 0 here, so the invalid status comes from the "error" state in the answer.
    Account invalid(statusAnswer("octocat", "error", ""));
    GitHubAccountFooter invalidFooter(&invalid.state);
    invalid.refresh();
    ASSERT_NE(invalidFooter.control(), nullptr);
    EXPECT_EQ(invalidFooter.control()->accessibleName(), "Sign In to GitHub Again");
    EXPECT_NE(invalidFooter.control()->palette().color(QPalette::ButtonText),
              invalidFooter.palette().color(QPalette::ButtonText))
        << "orange, not the default colour";
    invalidFooter.control()->click();
    EXPECT_TRUE(invalid.state.isShowingGitHubSignIn());

    Account signedOut({}, 1);
    GitHubAccountFooter signedOutFooter(&signedOut.state);
    EXPECT_EQ(signedOutFooter.control(), nullptr) << "checking shows nothing";
    signedOut.refresh();
    ASSERT_NE(signedOutFooter.control(), nullptr);
    EXPECT_EQ(signedOutFooter.control()->accessibleName(), "Sign In to GitHub…");
    // Starts too narrow for the text and then grows to 240 pixels, to show that a text once cut is
    // restored.
    signedOutFooter.resize(60, 40);
    signedOutFooter.show();
    signedOutFooter.resize(240, 40);
    // Gives the pending layout work a chance to run before the text is read.
    spinFor(20);
    EXPECT_EQ(signedOutFooter.control()->text(), "Sign In to GitHub…")
        << "room given back shows the whole text";
    EXPECT_TRUE(signedOutFooter.control()->toolTip().isEmpty());
    WindowOpener::install(nullptr);
}

TEST(GitHubSignInSheet, TheSignInButtonFollowsTheMethodAndTheToken) {
    Account account;
    GitHubSignInSheet sheet(account.model(), &account.state);
    auto* help = sheet.findChild<HelpButton*>("helpButton");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->topic(), HelpTopic::GitHubAccount);
    EXPECT_EQ(sheet.signInButton()->text(), "Sign In with Browser");
    EXPECT_TRUE(sheet.signInButton()->isEnabled());
    // The field exists only while the token method is chosen, so a pointer to it must be fetched
    // again after each switch.
    EXPECT_EQ(sheet.tokenField(), nullptr);
    EXPECT_TRUE(sheet.configureGitBox()->isChecked());
    EXPECT_EQ(sheet.width(), 460);

    sheet.findChild<QPushButton*>("tokenSegment")->click();
    ASSERT_NE(sheet.tokenField(), nullptr);
    EXPECT_EQ(sheet.tokenField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(sheet.tokenField()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_EQ(sheet.signInButton()->text(), "Sign In");
    // Blanks and tabs alone leave the button disabled, while a lone newline is expected to enable
    // it.
    const QList<std::pair<QString, bool>> cases{
        {"", false}, {" \t  ", false}, {"  ghp_x ", true}, {"\n", true}};
    for (const auto& [token, enabled] : cases) {
        sheet.tokenField()->setText(token);
        EXPECT_EQ(sheet.signInButton()->isEnabled(), enabled) << token.toStdString();
    }

    // Switching to the browser removes the field, so the text must be held outside it to be there
    // on return.
    sheet.tokenField()->setText("ghp_kept");
    sheet.findChild<QPushButton*>("browserSegment")->click();
    EXPECT_EQ(sheet.tokenField(), nullptr);
    sheet.findChild<QPushButton*>("tokenSegment")->click();
    EXPECT_EQ(sheet.tokenField()->text(), "ghp_kept") << "switching the method keeps the token";
}

TEST(GitHubSignInSheet, ATokenSignInShowsItsOutcomeAndClearsTheToken) {
    Account account;
    account.gh.reply("auth login", "", 1, "error validating token: HTTP 401: Bad credentials\n");
    GitHubSignInSheet sheet(account.model());
    // Selects the method directly instead of clicking the segment; the token field is then
    // available on the next lines.
    sheet.setMethod(GitHubSignInSheet::Method::Token);
    // Leaves the setup-git step out, and lets the check further down show that the choice survives
    // the form being rebuilt.
    sheet.configureGitBox()->setChecked(false);
    sheet.tokenField()->setText("ghp_secret");
    sheet.signInButton()->click();
    // The click merely starts the attempt; the failure arrives once gh has exited.
    ASSERT_TRUE(
        waitUntil([&] { return account.model()->signInPhase().kind() == SignInPhase::Kind::Failed; }));
    ASSERT_NE(sheet.tokenField(), nullptr) << "the form comes back";
    EXPECT_TRUE(sheet.tokenField()->text().isEmpty());
    EXPECT_FALSE(sheet.configureGitBox()->isChecked());
    auto* failure = sheet.findChild<QWidget*>("failureMessage");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->findChild<QLabel*>("text")->text().contains("Bad credentials"));
    EXPECT_EQ(account.gh.standardInput(), "ghp_secret");
    for (const QStringList& run : account.gh.runs())
        EXPECT_FALSE(run.join(' ').contains("ghp_secret"));

    // The same sheet tries again, so a failure must leave it usable. The status reply provides the
    // name in "Signed in as octocat".
    account.gh.clearReplies();
    account.gh.reply("auth login", "");
    account.gh.reply(statusPrefix, statusAnswer("octocat", "success", ""));
    sheet.tokenField()->setText("ghp_good");
    sheet.show();
    // Return in the token field has to act like a click on the sign-in button.
    QTest::keyClick(sheet.tokenField(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return account.model()->signInPhase().kind() == SignInPhase::Kind::Succeeded; }));
    auto* signedIn = sheet.findChild<QWidget*>("signedInLabel");
    ASSERT_NE(signedIn, nullptr);
    EXPECT_EQ(signedIn->findChild<QLabel*>("text")->text(), "Signed in as octocat");
    ASSERT_NE(sheet.defaultButton(), nullptr);
    EXPECT_EQ(sheet.defaultButton()->text(), "Done");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible()) << "the success content has no cancel";
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(account.model()->signInPhase(), SignInPhase::idle()) << "closing resets the phase";
    // The token must not outlive the closed sheet, even after a success.
    EXPECT_TRUE(sheet.token().isEmpty());
}

// The login prints the code and address and then loops without reading input, so it lasts until it
// receives SIGTERM. The trap writes one line per ended login, which makes the log a count of
// terminated children.
TEST(GitHubSignInSheet, TheCodePanelCopiesOpensCancelsAndClosingEndsTheLogin) {
    // Has to be in place before Return is pressed, or the address would go to a real browser.
    UrlRecorder urls;
    ScriptedGh gh("case \"$*\" in auth\\ login*)\n"
                  "  printf '! One-time code (ABCD-1234) copied to clipboard\\nOpen "
                  "https://github.com/login/device?from=gh in your browser\\n'\n"
                  "  trap 'echo terminated >> \"$dir/ended.log\"; exit 1' TERM\n"
                  "  while :; do sleep 0.05; done;;\n"
                  "esac\nexit 1\n");
    AppState state(GitHubCLI(gh.executable(), gh.directory()));
    GitHubAccountModel* account = state.gitHubAccount();
    auto sheet = std::make_unique<GitHubSignInSheet>(account);
    sheet->show();
    sheet->signInButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return account->signInPhase().kind() == SignInPhase::Kind::WaitingForAuthorization; }));
    QLabel* code = labelNamed(sheet.get(), "oneTimeCode");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "ABCD-1234");
    // The characters are separated by spaces so that a screen reader spells the code out.
    EXPECT_EQ(code->accessibleName(), "One-time code A B C D - 1 2 3 4");
    EXPECT_TRUE(code->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Replaces whatever the clipboard held, so finding the code there afterwards proves that
    // Return copied it.
    QApplication::clipboard()->setText("something else");
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), "ABCD-1234");
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl("https://github.com/login/device?from=gh"));

    // Escape is the panel's Cancel: back to the form, the sheet stays.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(account->signInPhase(), SignInPhase::idle());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->signInButton(), nullptr);
    // The phase is idle at once, but the child ends a little later; the log shows that the signal
    // reached it.
    ASSERT_TRUE(waitUntil([&] { return gh.file("ended.log").contains("terminated"); }));
    // Waits until the model has let go of the first login, so that the next click starts from a
    // clean state.
    ASSERT_TRUE(waitUntil([&] { return !account->isSigningInWithBrowser(); }));

    // Closing the sheet while the code shows ends that login too, and reports no failure.
    sheet->signInButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return account->signInPhase().kind() == SignInPhase::Kind::WaitingForAuthorization; }));
    sheet->close();
    EXPECT_EQ(account->signInPhase(), SignInPhase::idle());
    // One line from the cancelled login and one from this one.
    ASSERT_TRUE(waitUntil([&] { return gh.file("ended.log").count("terminated") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !account->isSigningInWithBrowser(); }));
    // Checked again after the exit has been handled: the script's exit status 1 must not turn the
    // idle phase into a failure.
    EXPECT_EQ(account->signInPhase(), SignInPhase::idle());
}

// Sets the phases directly on a model without gh, so each layout can be measured without running a
// login. Idle comes last and checks that the form fits again after the other contents.
TEST(GitHubSignInSheet, EveryPhaseFitsTheShownSheet) {
    AppState state(std::nullopt);
    GitHubAccountModel* account = state.gitHubAccount();
    GitHubSignInSheet sheet(account);
    sheet.show();
    const QList<SignInPhase> phases{
        SignInPhase::starting(),
        SignInPhase::waitingForAuthorization("ABCD-1234", QUrl("https://github.com")),
        SignInPhase::configuringGit(),
        SignInPhase::succeeded("octocat"),
        SignInPhase::failed("Bad credentials"),
        SignInPhase::idle()};
    for (const SignInPhase& phase : phases) {
        account->setSignInPhase(phase);
        // Lets the layout run for the new phase; the sizes read below would otherwise be those of
        // the previous content.
        QApplication::processEvents();
        // No text is cut: every label is as tall as its text needs at the width it was given.
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // A label that wraps needs more height the narrower it is, so its need is computed
            // from its actual width. Other labels are measured by their size hint.
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << label->text().toStdString();
        }
        // The phase's content, buttons included, lies inside the sheet rather than crushed under the header.
        QPushButton* lowest = sheet.defaultButton() ? sheet.defaultButton() : sheet.cancelButton();
        // A phase with neither button must show a progress bar instead, and its lower edge, in the
        // sheet's coordinates, is checked in place of the button's.
        if (!lowest) {
            const QList<QProgressBar*> bars = sheet.findChildren<QProgressBar*>();
            ASSERT_FALSE(bars.isEmpty());
            EXPECT_GE(sheet.height(), bars.last()->mapTo(&sheet, QPoint(0, bars.last()->height())).y());
            continue;
        }
        ASSERT_TRUE(lowest->isVisible());
        EXPECT_GE(lowest->height(), lowest->sizeHint().height());
        // Keeps a margin of 24 pixels below the button: in a sheet 300 pixels high its lower edge
        // may be at 276 at most.
        EXPECT_LE(lowest->mapTo(&sheet, QPoint(0, lowest->height())).y(), sheet.height() - 24);
    }
}

TEST(GitHubAccountSettings, RowsFollowTheStatus) {
    struct Case {
        const char* what;
        QByteArray statusOutput;
        int exitCode;
        QStringList buttons;
        // Left empty when the row must be absent, since a missing label is compared as an empty
        // string.
        QString protocol; // the Git protocol row, when there is one
    };
    // The first case sends no protocol and still expects "HTTPS", so the row falls back to that.
    // The broken sign-in expects no row at all.
    const QList<Case> cases{
        {"signed in without a protocol",
         statusAnswer("octocat", "success", ""),
         0,
         {"Use for Git over HTTPS", "Sign Out…"},
         "HTTPS"},
        {"signed in over ssh",
         statusAnswer("octocat", "success", ",\"gitProtocol\":\"ssh\""),
         0,
         {"Use for Git over HTTPS", "Sign Out…"},
         "SSH"},
        {"broken sign-in", statusAnswer("octocat", "error", ""), 0, {"Sign In Again…", "Remove Account"}, {}},
        {"signed out", {}, 1, {"Sign In…"}, {}},
    };
    for (const Case& c : cases) {
        Account account(c.statusOutput, c.exitCode);
        GitHubAccountSettingsView view(account.model(), &account.state);
        view.show();
        // Nothing here calls refresh: showing the view has to start the query that ends the
        // checking status.
        ASSERT_TRUE(waitUntil([&] { return account.model()->status().kind() != Status::Kind::Checking; }))
            << c.what;
        EXPECT_EQ(visibleButtonTitles(view.section()), c.buttons) << c.what;
        QLabel* protocol = labelNamed(view.section(), "gitProtocol");
        EXPECT_EQ(protocol ? protocol->text() : QString(), c.protocol) << c.what;
    }

    AppState missing(std::nullopt);
    GitHubAccountSettingsView view(missing.gitHubAccount(), &missing);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return missing.gitHubAccount()->status() == Status::ghMissing(); }));
    EXPECT_EQ(visibleButtonTitles(view.section()), (QStringList{"Download GitHub CLI…", "Check Again"}))
        << "no sign-in without gh";
    EXPECT_FALSE(labelNamed(view.section(), "installCommand")->text().contains("brew"));
    // Checking again without gh must end in the same status and not get stuck in checking.
    buttonTitled(view.section(), "Check Again")->click();
    spinFor(50);
    EXPECT_EQ(missing.gitHubAccount()->status(), Status::ghMissing());
    EXPECT_FALSE(labelNamed(&view, "sectionFooter")->text().contains("Terminal"));
}

TEST(GitHubAccountSettings, EveryShowingRefreshesAndSignOutNamesTheCurrentAccount) {
    Account account(statusAnswer("octocat", "error", ""));
    auto view = std::make_unique<GitHubAccountSettingsView>(account.model(), &account.state);
    const auto statusRuns = [&account] {
        int runs = 0;
        // The comparison adds 0 or 1, so runs of other gh commands do not count.
        for (const QStringList& run : account.gh.runs())
            runs += run.join(' ').startsWith(statusPrefix);
        return runs;
    };
    view->show();
    ASSERT_TRUE(waitUntil([&] { return account.model()->status().kind() == Status::Kind::Invalid; }));
    EXPECT_EQ(statusRuns(), 1);
    // Hiding and showing the same view must query again, which brings the count from 1 to 2.
    view->hide();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return statusRuns() == 2; })) << "showing again refreshes again";
    // A run is recorded before its answer has been handled, so the answer gets time to arrive
    // before the button is looked up.
    spinFor(50);
    buttonTitled(view->section(), "Remove Account")->click();
    QMessageBox* box = view->presentedConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Sign out of octocat?");
    EXPECT_TRUE(view->isConfirmingSignOut());

    // The status changes while the question is open: it names who is signed in now.
    account.gh.clearReplies();
    // From here on gh reports nobody signed in. The open question has to change from "octocat" to
    // the general wording.
    account.gh.reply(statusPrefix, "", 1);
    account.refresh();
    EXPECT_EQ(box->text(), "Sign out of GitHub?");
    QAbstractButton* signOut = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Sign Out")
            signOut = button;
    ASSERT_NE(signOut, nullptr);
    signOut->click();
    EXPECT_FALSE(view->isConfirmingSignOut());
    spinFor(50);
    // The second argument tells a logout from other auth commands, and value gives an empty string
    // for a shorter run instead of failing.
    for (const QStringList& run : account.gh.runs())
        EXPECT_NE(run.value(1), "logout") << "nobody to sign out";
    // Confirming with nobody signed in must end quietly, without an error alert.
    EXPECT_EQ(view->presentedMessage(), nullptr);
}

TEST(GitHubAccountSettings, CredentialHelperOutcomeIsShownInTheAlert) {
    Account account(statusAnswer("octocat", "success", ""));
    account.gh.reply("auth setup-git", "");
    GitHubAccountSettingsView view(account.model(), &account.state);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return account.model()->status().isSignedIn(); }));

    buttonTitled(view.section(), "Use for Git over HTTPS")->click();
    ASSERT_TRUE(waitUntil([&] { return view.presentedMessage() != nullptr; }));
    EXPECT_EQ(view.presentedMessage()->windowTitle(), "GitHub");
    // The text is dereferenced without a check because a presented alert implies a message.
    EXPECT_EQ(*view.message(), "Git will now use your GitHub account for HTTPS remotes on github.com.");
    view.presentedMessage()->buttons().first()->click();
    // Dismissing the alert has to clear the message as well; otherwise the wait for the second
    // outcome would end at once on the old text.
    ASSERT_TRUE(waitUntil([&] { return !view.message(); }));

    // Clearing also drops the status reply, so it is registered again to keep the account signed
    // in while setup-git now fails.
    account.gh.clearReplies();
    account.gh.reply(statusPrefix, statusAnswer("octocat", "success", ""));
    account.gh.reply("auth setup-git", "", 1, "failed to set up git credential helper\n");
    buttonTitled(view.section(), "Use for Git over HTTPS")->click();
    ASSERT_TRUE(waitUntil([&] { return view.message().has_value(); }));
    EXPECT_TRUE(view.message()->contains("failed to set up git credential helper"));
    // The alert carries the failure in its informative text, and it must be the same text that the
    // view holds.
    EXPECT_EQ(view.presentedMessage()->informativeText(), *view.message());
}

#include "AccountViewsTest.moc"
