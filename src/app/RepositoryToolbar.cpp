// The toolbar of the repository window.
#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/PlatformText.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/Workspace.h"
#include "widgets/PlainLabels.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Shows the watched widgets' tooltips as plain text: they hold branch names and paths, which may
// contain angle brackets that QToolTip would otherwise read as markup.
class PlainToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    // Takes over tooltip events of widgets that have a tooltip. Returning true keeps the event
    // from the widget, which would otherwise show the raw text itself; everything else passes
    // through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty())
            return false;
        // An event of type ToolTip is a QHelpEvent, so the cast holds after the test above.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainTextToolTip(widget->toolTip()),
                           widget);
        return true;
    }
};

// cleanPath() drops a trailing slash, after which fileName() would find nothing: "/work/demo/"
// becomes "/work/demo" and gives "demo". The root "/" has no name and gives an empty string.
QString repositoryFolderName(const QString& path) {
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// Force-pushes only the branch that the question named; if another branch (or none) is current
// by the time the user confirms, nothing is pushed and the user is told why.
QCoro::Task<> forcePushIfStillCurrent(std::weak_ptr<RepositoryModel> weakModel, QString branchName) {
    // The question may still be open when the repository has gone; then there is nothing to push
    // and nobody to tell. Otherwise the locked pointer stays in the coroutine's frame and keeps
    // the model alive until the push ends.
    auto model = weakModel.lock();
    if (!model)
        co_return;
    const auto current = model->currentBranch();
    if (!current || current->ref.name != branchName) {
        model->setOperationError(
            QCoreApplication::translate("RepositoryView",
                                        "Nothing was pushed: the current branch is no longer “%1”.")
                .arg(branchName));
        co_return;
    }
    co_await model->push(true);
}
} // namespace

// With 3 commits behind origin/main this gives "Pull 3 commit(s) from origin/main". With none
// behind it names just the upstream, or the word "upstream" if the branch has none.
QString RepositoryView::pullHelp(const SidebarRef& branch) {
    if (branch.behind >= 1)
        return tr("Pull %1 commit(s) from %2").arg(QString::number(branch.behind), branch.upstream);
    return tr("Pull from %1").arg(branch.upstream.isEmpty() ? tr("upstream") : branch.upstream);
}

// With 2 commits ahead of origin/main this gives "Push 2 commit(s) to origin/main"; with none
// ahead it names the local branch, as in "Push main".
QString RepositoryView::pushHelp(const SidebarRef& branch) {
    if (branch.ahead >= 1)
        return tr("Push %1 commit(s) to %2").arg(QString::number(branch.ahead), branch.upstream);
    return tr("Push %1").arg(branch.ref.name);
}

void RepositoryView::confirmForcePush(const std::optional<SidebarRef>& branch) {
    // The name is fixed when the question is asked and compared again on confirmation. Without a
    // current branch it is empty, which matches no branch, so confirming ends in the error message
    // and pushes nothing.
    const QString name = branch ? branch->ref.name : QString();
    // The handler goes to the model itself; a shared_ptr kept in it would make the model own
    // itself and never be freed.
    std::weak_ptr<RepositoryModel> weak = m_model;
    m_model->setPendingConfirmation(PendingConfirmation(
        tr("Force push “%1”?").arg(name),
        tr("The remote branch will be overwritten (using --force-with-lease). Commits others have pushed may "
           "be lost."),
        tr("Force Push"), true, [weak, name] { return forcePushIfStillCurrent(weak, name); }));
}

// Runs the loads one after the other. The model is taken by value, so the coroutine's frame keeps
// it alive even if the view is deleted in between. The sidebar selection is read after the other
// loads, so a switch to the pull requests during the refresh still counts.
QCoro::Task<> RepositoryView::refresh(std::shared_ptr<RepositoryModel> model) {
    co_await model->loadRefs();
    co_await model->loadHistory();
    co_await model->loadWorkingCopy();
    co_await model->loadStashes();
    if (model->sidebarSelection() == SidebarSelection::pullRequests())
        co_await model->loadPullRequests();
}

// Creates the controls once and connects them. Enabled flags, the tooltips of Pull and Push, and
// the subtitle depend on changing model state and are left to updateToolbar(), which needs the
// pointers stored here. The title can be set here because ContentView makes a new view for each
// model.
void RepositoryView::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("repositoryToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    auto& c = m_controls;

    auto action = [this](const QString& title, const QString& symbol, const QString& help) {
        auto* a = new QAction(symbolIcon(symbol), title, this);
        a->setToolTip(help);
        return a;
    };

    // Leading side.
    c.openRepository = action(tr("Open Repository"), QStringLiteral("folder"), tr("Open another repository"));
    connect(c.openRepository, &QAction::triggered, this, [this] { m_appState->setIsShowingOpenPanel(true); });
    m_toolbar->addAction(c.openRepository);

    c.showInFinder = action(PlatformText::text(QStringLiteral("Show in Finder")), QStringLiteral("finder"),
                            PlatformText::text(QStringLiteral("Open the repository folder in Finder")));
    connect(c.showInFinder, &QAction::triggered, this, [this] { Workspace::openFolder(m_model->url()); });
    m_toolbar->addAction(c.showInFinder);

    auto* titleBlock = new QWidget(m_toolbar);
    auto* titleLayout = new QVBoxLayout(titleBlock);
    titleLayout->setContentsMargins(6, 0, 6, 0);
    titleLayout->setSpacing(0);
    c.title = new QLabel(titleBlock);
    c.title->setTextFormat(Qt::PlainText);
    QFont titleFont = c.title->font();
    titleFont.setBold(true);
    // Sizes are relative to the label's own font: at 10 points the title gets 11.5 and the
    // subtitle below 9.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    c.title->setFont(titleFont);
    c.subtitle = new QLabel(titleBlock);
    c.subtitle->setTextFormat(Qt::PlainText);
    QFont subtitleFont = c.subtitle->font();
    subtitleFont.setPointSizeF(subtitleFont.pointSizeF() * 0.9);
    c.subtitle->setFont(subtitleFont);
    c.subtitle->setForegroundRole(QPalette::PlaceholderText);
    titleLayout->addWidget(c.title);
    titleLayout->addWidget(c.subtitle);
    c.title->setText(repositoryFolderName(m_model->url()));
    // The title shows just the folder name, so the full path here tells apart two repositories
    // whose folders are named alike.
    titleBlock->setToolTip(QDir::toNativeSeparators(m_model->url()));
    m_toolbar->addWidget(titleBlock);
    // One filter serves the title block, Pull and Push, whose tooltips contain paths or branch
    // names. The toolbar owns it.
    auto* plainToolTips = new PlainToolTips(m_toolbar);
    titleBlock->installEventFilter(plainToolTips);

    auto* spacer = new QWidget(m_toolbar);
    // Takes up all spare width and so pushes the controls added after it to the far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);

    // Remote controls.
    c.fetch = action(tr("Fetch"), QStringLiteral("arrow.down.circle"), tr("Fetch from all remotes"));
    connect(c.fetch, &QAction::triggered, this,
            [this] { runOperation([](RepositoryModel& model) { return model.fetch(); }); });
    m_toolbar->addAction(c.fetch);

    // Makes a split button: a click on the main part runs the default action, while the arrow
    // opens the menu with the variants.
    auto menuButton = [this](const QString& title, const QString& symbol) {
        auto* button = new QToolButton(m_toolbar);
        button->setText(title);
        button->setIcon(symbolIcon(symbol));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        button->setAutoRaise(true);
        return button;
    };
    // Returns a click handler for one pull mode. The mode is captured by value, since the handler
    // outlives this method.
    auto pullWith = [this](PullMode mode) {
        return [this, mode] { runOperation([mode](RepositoryModel& model) { return model.pull(mode); }); };
    };
    c.pull = menuButton(tr("Pull"), QStringLiteral("arrow.down.to.line"));
    connect(c.pull, &QToolButton::clicked, this, pullWith(PullMode::Standard));
    c.pullMenu = new QMenu(c.pull);
    connect(c.pullMenu->addAction(tr("Pull (Merge)")), &QAction::triggered, this, pullWith(PullMode::Merge));
    connect(c.pullMenu->addAction(tr("Pull (Rebase)")), &QAction::triggered, this,
            pullWith(PullMode::Rebase));
    connect(c.pullMenu->addAction(tr("Pull (Fast-Forward Only)")), &QAction::triggered, this,
            pullWith(PullMode::FastForwardOnly));
    c.pull->setMenu(c.pullMenu);
    c.pull->installEventFilter(plainToolTips);
    m_toolbar->addWidget(c.pull);

    // Shared by the button and the first entry of its menu. The argument false means a push
    // without force; only forcePushIfStillCurrent() passes true.
    auto push = [this] { runOperation([](RepositoryModel& model) { return model.push(false); }); };
    c.push = menuButton(tr("Push"), QStringLiteral("arrow.up.to.line"));
    connect(c.push, &QToolButton::clicked, this, push);
    c.pushMenu = new QMenu(c.push);
    connect(c.pushMenu->addAction(tr("Push")), &QAction::triggered, this, push);
    c.pushTags = c.pushMenu->addAction(tr("Push Tags"));
    connect(c.pushTags, &QAction::triggered, this,
            [this] { runOperation([](RepositoryModel& model) { return model.pushTags(); }); });
    c.pushMenu->addSeparator();
    c.forcePush = c.pushMenu->addAction(tr("Force Push…"));
    // The current branch is read at the click, so the question names the branch that is current at
    // that moment.
    connect(c.forcePush, &QAction::triggered, this, [this] { confirmForcePush(m_model->currentBranch()); });
    c.push->setMenu(c.pushMenu);
    c.push->installEventFilter(plainToolTips);
    m_toolbar->addWidget(c.push);

    m_toolbar->addSeparator();

    // Create controls.
    c.stash = action(tr("Stash"), QStringLiteral("tray.and.arrow.down"), tr("Stash local changes"));
    connect(c.stash, &QAction::triggered, this,
            [this] { m_model->setActiveSheet(RepositorySheet::stash()); });
    m_toolbar->addAction(c.stash);
    c.newBranch =
        action(tr("New Branch"), QStringLiteral("arrow.triangle.branch"), tr("Create a new branch"));
    connect(c.newBranch, &QAction::triggered, this,
            [this] { m_model->setActiveSheet(RepositorySheet::newBranch()); });
    m_toolbar->addAction(c.newBranch);
    c.createPullRequest = action(tr("Create Pull Request"), QStringLiteral("arrow.triangle.pull"),
                                 tr("Create a pull request from the current branch"));
    connect(c.createPullRequest, &QAction::triggered, this,
            [this] { m_model->setActiveSheet(RepositorySheet::createPullRequest()); });
    m_toolbar->addAction(c.createPullRequest);

    m_toolbar->addSeparator();

    // Refresh, or the busy indicator while an operation runs.
    c.refresh = action(tr("Refresh"), QStringLiteral("arrow.clockwise"), tr("Reload the repository"));
    // refresh() holds the model itself; nobody awaits it.
    connect(c.refresh, &QAction::triggered, this, [this] { refresh(m_model); });
    m_toolbar->addAction(c.refresh);
    // The indicator sits in a slot as wide as Refresh, so the controls beside it keep their places.
    auto* progressSlot = new QWidget(m_toolbar);
    auto* progressLayout = new QHBoxLayout(progressSlot);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(new BusyIndicator(progressSlot), 0, Qt::AlignCenter);
    // The toolbar creates the button for an action when the action is added, so this lookup has to
    // come after addAction().
    if (QWidget* refreshButton = m_toolbar->widgetForAction(c.refresh))
        progressSlot->setFixedWidth(refreshButton->sizeHint().width());
    // Inside a toolbar a widget is shown and hidden through the action that addWidget() returns,
    // so that action is stored and not the widget.
    c.progress = m_toolbar->addWidget(progressSlot);
}

// Reads everything afresh from the model, so it can follow any change; buildToolbar() must have
// run before.
void RepositoryView::updateToolbar() {
    auto& c = m_controls;
    const bool idle = !m_model->activity().has_value();
    const auto current = m_model->currentBranch();
    const bool hasRemotes = !m_model->remotes().isEmpty();

    c.fetch->setEnabled(idle && hasRemotes);
    // Pull needs an upstream to pull from, while Push is content with a current branch and a
    // remote. A new branch in a repository with a remote can thus be pushed but not pulled.
    c.pull->setEnabled(idle && current && !current->upstream.isEmpty());
    c.pull->setToolTip(current ? pullHelp(*current) : tr("Pull"));
    // The entries of the push menu have no flags of their own: a disabled button does not open its
    // menu, which blocks Push Tags and Force Push as well.
    c.push->setEnabled(idle && current && hasRemotes);
    c.push->setToolTip(current ? pushHelp(*current) : tr("Push"));

    c.stash->setEnabled(idle && !m_model->workingCopy().isEmpty());
    c.newBranch->setEnabled(idle);
    c.createPullRequest->setEnabled(idle && current && m_model->gitHub().has_value());

    // Exactly one of the two is visible at a time, so they appear to share one place.
    c.refresh->setVisible(idle);
    c.progress->setVisible(!idle);

    c.subtitle->setText(subtitle());
}
