/*
 * Shows the GitHub account's status as a single button at the start of a row. contentFor()
 * translates a status into text, symbol and action, and update() discards the old button and
 * builds a new one from that, at construction and again on each statusChanged. ElidingButton
 * shortens its own text when the row is too narrow. A click goes out through WindowOpener or
 * AppState, and a later change of the account comes back as a signal.
 */
#include "github/gui/GitHubAccountFooter.h"

#include "github/GitHubAccountModel.h"
#include "model/AppState.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/WindowOpener.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

enum class Action { OpenSettings, SignIn };

struct Content {
    Action action;
    QString text;
    QString symbol;
    QString toolTip;
    bool isWarning = false;
};

// None for Checking, which leaves the row without a button. Invalid is the one case marked as a
// warning; it leads to the sign-in sheet, as SignedOut does, while a missing gh leads to the
// settings.
std::optional<Content> contentFor(const GitHubAccountModel::Status& status) {
    using Kind = GitHubAccountModel::Status::Kind;
    switch (status.kind()) {
    case Kind::SignedIn:
        return Content{Action::OpenSettings, status.login(), QStringLiteral("person.crop.circle.fill"),
                       GitHubAccountFooter::tr("Signed in to GitHub as ") + status.login()};
    case Kind::Invalid:
        return Content{Action::SignIn, GitHubAccountFooter::tr("Sign In to GitHub Again"),
                       QStringLiteral("exclamationmark.triangle.fill"),
                       GitHubAccountFooter::tr("Your saved GitHub sign-in has expired"), true};
    case Kind::SignedOut:
        return Content{Action::SignIn, GitHubAccountFooter::tr("Sign In to GitHub…"),
                       QStringLiteral("person.crop.circle.badge.plus"), QString()};
    case Kind::GhMissing:
        return Content{Action::OpenSettings, GitHubAccountFooter::tr("Set Up GitHub…"),
                       QStringLiteral("person.crop.circle.badge.questionmark"), QString()};
    case Kind::Checking:
        break;
    }
    return std::nullopt;
}

// A borderless button whose one-line text is cut at the end when the sidebar is narrow.
class ElidingButton : public QToolButton {
public:
    explicit ElidingButton(QWidget* parent)
        : QToolButton(parent) {}
    // Measures the natural width with the full text in place, before any cutting. The width is
    // taken just this once, so a later change of icon, font or button style would need another
    // call.
    void setFullText(const QString& text) {
        m_fullText = text;
        setText(m_fullText);
        m_fullWidth = QToolButton::sizeHint().width();
        updateText();
    }
    const QString& fullText() const { return m_fullText; }
    // Leaves the text out of the minimum, so the row may shrink the button below its text: a 16
    // pixel icon gives a minimum width of 40.
    QSize minimumSizeHint() const override {
        return {iconSize().width() + 24, QToolButton::minimumSizeHint().height()};
    }
    // Asks for the whole text, not the cut one it shows, so the row can give it room again.
    QSize sizeHint() const override { return {m_fullWidth, QToolButton::sizeHint().height()}; }

protected:
    // The cut depends on the current width, so it is worked out afresh after each resize.
    void resizeEvent(QResizeEvent* event) override {
        QToolButton::resizeEvent(event);
        updateText();
    }

private:
    void updateText() {
        if (width() >= m_fullWidth) {
            setText(m_fullText);
            return;
        }
        // What the style adds around the text: the icon, the gap and the margins.
        const int overhead = m_fullWidth - fontMetrics().horizontalAdvance(m_fullText);
        // With a full width of 150 and a text of 110, the overhead is 40, so a button 100 wide
        // leaves 60 for the text. The lower bound of 0 covers a button narrower than the overhead.
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(width() - overhead, 0)));
    }
    int m_fullWidth = 0;
    QString m_fullText;
};

} // namespace

GitHubAccountFooter::GitHubAccountFooter(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(12, 8, 12, 8);
    m_layout->addStretch(1);
    connect(m_appState->gitHubAccount(), &GitHubAccountModel::statusChanged, this,
            &GitHubAccountFooter::update);
    // The signal reports later changes only, so the status already known is shown here.
    update();
}

// Hides QWidget::update(): calling it on a footer rebuilds the button and is not a repaint
// request.
void GitHubAccountFooter::update() {
    // Deleting the button also takes it out of the layout. The pointer is cleared before the early
    // return below, so control() gives null while the account is being checked.
    delete m_control;
    m_control = nullptr;
    const std::optional<Content> content = contentFor(m_appState->gitHubAccount()->status());
    if (!content)
        return;

    auto* button = new ElidingButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // As wide as its text at most: the spacer after it keeps it at the leading edge.
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Style and icon come before setFullText(), which includes them in the width it measures.
    button->setIcon(symbolIcon(content->symbol));
    button->setFullText(content->text);
    button->setAccessibleName(content->text);
    if (!content->toolTip.isEmpty())
        button->setToolTip(plainTextToolTip(content->toolTip));
    if (content->isWarning) {
        // Starts from the button's own palette, so that just the text colour differs.
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, systemColor(SystemColor::Orange, palette));
        button->setPalette(palette);
    }
    if (content->action == Action::OpenSettings) {
        connect(button, &QToolButton::clicked, this, [] { WindowOpener::open(QStringLiteral("settings")); });
    } else {
        connect(button, &QToolButton::clicked, this, [this] { m_appState->setIsShowingGitHubSignIn(true); });
    }
    // Index 0 puts the button ahead of the stretch that the constructor added.
    m_layout->insertWidget(0, button);
    m_control = button;
}
