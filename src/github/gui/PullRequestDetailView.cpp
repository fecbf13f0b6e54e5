/*
 * Shows one pull request on three tabs, with loading and error pages in the same stack. The detail
 * and the diffs are fetched by two independent coroutines, which may finish in either order; each
 * stores its result in a member and then calls the update methods, which redraw from those
 * members. The detail is requested on the first show and again after a posted comment, the diffs
 * only while the Files tab is chosen. Merging and closing go through a confirmation placed on the
 * repository model, and the model's activity disables the actions meanwhile. After each wait a
 * coroutine must check that the view still exists before it touches a member.
 */
#include "github/gui/PullRequestDetailView.h"

#include "github/gui/ChecksSummary.h"
#include "github/gui/PullRequestCommitList.h"
#include "github/gui/PullRequestRow.h"
#include "github/gui/SegmentedPicker.h"
#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/CancellationToken.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/Workspace.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"
#include "widgets/BadgeLabel.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Divider.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* unwrappedLabel(const QString& text, QWidget* parent) {
    return ::plainLabel(text, parent, false);
}

// Lets a row of one-line texts and badges be narrower than its contents (it is clipped at the
// trailing edge), so a long branch name or many labels never widen the whole conversation.
void allowNarrowing(QWidget* widget) {
    // With Ignored the layout disregards both the size hint and the minimum size hint, so the
    // widget's contents no longer set a lower limit for the column's width.
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    widget->setSizePolicy(policy);
}

// Shows a row of one-line texts, badges or buttons at its natural width and cuts it off at the
// trailing edge when there is less room, so a long branch name or many labels never widen the
// whole conversation and nothing in the row is squeezed.
class ClippedRow : public QWidget {
public:
    ClippedRow(QWidget* content, QWidget* parent)
        : QWidget(parent)
        , m_content(content) {
        // Reparenting makes the row the owner of the content and clips it to the row's rectangle.
        // No layout is installed, since a layout would squeeze the content to the available width.
        content->setParent(this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_content->sizeHint(); }
    // The width may drop to zero, but the height is the content's own, so the row is cut off only
    // sideways.
    QSize minimumSizeHint() const override { return {0, m_content->sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override {
        // Because this widget has no layout, Qt sends it a LayoutRequest when the size hint of its
        // child changes. The new hint is passed on to the outer layout and the content is placed
        // again; without this a changed text would keep its old width.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    void place() {
        const QSize natural = m_content->sizeHint();
        // Never narrower than the content's natural width: content of 300 in a row of 200 stays
        // 300 wide and loses its last 100 pixels. In a row of 400 it grows to 400, so that a
        // stretch inside it can fill the rest.
        m_content->setGeometry(0, 0, qMax(width(), natural.width()), height());
    }
    QWidget* m_content;
};

// A push button that cuts its title at the end when its row is too narrow for every button, so all
// actions of a narrow bar stay on screen and within reach instead of being pushed out of view.
class ElidingPushButton : public QPushButton {
public:
    ElidingPushButton(const QString& title, QWidget* parent)
        : QPushButton(title, parent) {
        QSizePolicy policy = sizePolicy();
        // A push button's default policy does not let it go below its size hint. Preferred lets
        // the layout shrink it down to minimumSizeHint().
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        setSizePolicy(policy);
    }
    QSize minimumSizeHint() const override {
        // The smallest width still has room for the ellipsis inside the style's margins.
        return {textOverhead() + fontMetrics().horizontalAdvance(QStringLiteral("…")),
                QPushButton::sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // At its natural width or above, the title is drawn unchanged. Below it, the title gets
        // what the style leaves over: with an overhead of 24, a button 80 wide has 56 for the
        // text. The property text() itself stays whole; just the painted option is shortened.
        if (width() < QPushButton::sizeHint().width())
            option.text = fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, width() - textOverhead()));
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    // What the style adds around the title (margins, frame, the menu arrow), without the minimum
    // width it gives short titles.
    int textOverhead() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The probe is far wider than a style's minimum button width, so the difference is the
        // pure overhead: a result of 1024 means 24.
        constexpr int wide = 1000;
        const int height = fontMetrics().height();
        int overhead =
            style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(wide, height), this).width() -
            wide;
        // QPushButton adds the menu indicator in its own size hint rather than in
        // sizeFromContents(), so it has to be added here as well.
        if (menu())
            overhead += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        return qMax(0, overhead);
    }
};

// Every state gets a badge; the optional return type matches the badge field of a timeline item.
// Unlisted states, including a COMMENTED review that has a text, end as "Reviewed" without a
// colour.
std::optional<TimelineBadge> reviewBadge(const QString& state) {
    if (state == QLatin1String("APPROVED"))
        return TimelineBadge{QStringLiteral("Approved"), SystemColor::Green};
    if (state == QLatin1String("CHANGES_REQUESTED"))
        return TimelineBadge{QStringLiteral("Requested changes"), SystemColor::Red};
    if (state == QLatin1String("DISMISSED"))
        return TimelineBadge{QStringLiteral("Dismissed"), std::nullopt};
    return TimelineBadge{QStringLiteral("Reviewed"), std::nullopt};
}

// A free coroutine with parameters by value, so they live in its own frame. Were the lambda in
// confirmMerge the coroutine itself, its captures would be lost once the closure is destroyed
// during a wait. The locked pointer keeps the model alive until the merge returns; if the model is
// already gone, nothing happens.
QCoro::Task<> mergeAction(std::weak_ptr<RepositoryModel> weakModel, qint64 number,
                          PullRequestMergeMethod method) {
    if (auto model = weakModel.lock())
        co_await model->mergePullRequest(number, method, true);
}

QCoro::Task<> closeAction(std::weak_ptr<RepositoryModel> weakModel, qint64 number) {
    if (auto model = weakModel.lock())
        co_await model->closePullRequest(number);
}

} // namespace

// The model must not be null: the constructor connects to it and asks for its activity. Nothing is
// fetched here; that waits for showEvent().
PullRequestDetailView::PullRequestDetailView(std::shared_ptr<RepositoryModel> model, qint64 number,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_number(number) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Top bar: the number and the tab picker, in every state.
    auto* topBar = new QWidget(this);
    topBar->setFixedHeight(44);
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(16, 0, 16, 0);
    auto* numberLabel = unwrappedLabel(QLatin1Char('#') + QString::number(m_number), topBar);
    QFont numberFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    numberFont.setPointSizeF(PullRequestFonts::title3(font()).pointSizeF());
    numberLabel->setFont(numberFont);
    setSecondaryStyle(numberLabel);
    topLayout->addWidget(numberLabel);
    topLayout->addStretch(1);
    m_tabPicker = new SegmentedPicker(tr("View"), {tr("Conversation"), tr("Files"), tr("Commits")}, topBar);
    topLayout->addWidget(m_tabPicker);
    layout->addWidget(topBar);
    layout->addWidget(dividerLine(this));

    // The first page added becomes the current one, which here is the error page. The
    // updateContent() call at the end of the constructor switches to the loading page.
    m_content = new QStackedWidget(this);
    layout->addWidget(m_content, 1);

    m_errorState = new EmptyStateView(QStringLiteral("exclamationmark.triangle"),
                                      tr("Unable to Load Pull Request"), QString(), m_content);
    m_content->addWidget(m_errorState);

    m_loadingState = new QWidget(m_content);
    auto* loadingLayout = new QGridLayout(m_loadingState);
    loadingLayout->addWidget(new BusyIndicator(m_loadingState), 0, 0, Qt::AlignCenter);
    m_content->addWidget(m_loadingState);

    // Conversation: the part drawn from the detail is rebuilt on each load; the comment box stays.
    m_conversation = new QScrollArea(m_content);
    m_conversation->setWidgetResizable(true);
    m_conversation->setFrameShape(QFrame::NoFrame);
    m_conversation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because QScrollArea::setWidget() takes ownership below.
    auto* conversationPage = new QWidget;
    conversationPage->setBackgroundRole(QPalette::Base);
    m_conversationLayout = new QVBoxLayout(conversationPage);
    m_conversationLayout->setContentsMargins(16, 16, 16, 16);
    m_conversationLayout->setSpacing(16);
    auto* composer = new QWidget(conversationPage);
    auto* composerLayout = new QVBoxLayout(composer);
    composerLayout->setContentsMargins(0, 8, 0, 0);
    composerLayout->setSpacing(8);
    m_commentEdit = new QPlainTextEdit(composer);
    m_commentEdit->setPlaceholderText(tr("Leave a comment"));
    m_commentEdit->setTabChangesFocus(true);
    composerLayout->addWidget(m_commentEdit);
    m_commentButton = new QPushButton(tr("Comment"), composer);
    composerLayout->addWidget(m_commentButton, 0, Qt::AlignRight);
    // The composer and the stretch after it are permanent. rebuildConversation() inserts the
    // loaded part at position 0, above them, so a half-written comment survives a reload.
    m_conversationLayout->addWidget(composer);
    m_conversationLayout->addStretch(1);
    m_conversation->setWidget(conversationPage);
    m_content->addWidget(m_conversation);

    // Files: one virtualised list of headers and inline diffs, with the summary above it.
    m_filesModel = new ChangedFilesModel(this);
    // The status of each change is a fixed value set in updateFiles(), so it carries no
    // information to show.
    m_filesModel->setShowsStatus(false);
    m_filesView = new ChangedFilesView(m_content);
    m_filesView->setModel(m_filesModel);
    auto* preamble = new QWidget;
    auto* preambleLayout = new QVBoxLayout(preamble);
    preambleLayout->setContentsMargins(0, 0, 0, 0);
    preambleLayout->setSpacing(0);
    auto* filesHeader = new QWidget(preamble);
    auto* filesHeaderLayout = new QHBoxLayout(filesHeader);
    filesHeaderLayout->setContentsMargins(16, 8, 16, 8);
    m_expandAll = new QPushButton(tr("Expand All"), filesHeader);
    setLinkStyle(m_expandAll);
    filesHeaderLayout->addWidget(m_expandAll);
    filesHeaderLayout->addStretch(1);
    m_filesSummary = unwrappedLabel(QString(), filesHeader);
    m_filesSummary->setFont(PullRequestFonts::callout(font()));
    setSecondaryStyle(m_filesSummary);
    filesHeaderLayout->addWidget(m_filesSummary);
    preambleLayout->addWidget(filesHeader);
    preambleLayout->addWidget(dividerLine(preamble));
    m_diffErrorLabel = unwrappedLabel(QString(), preamble);
    m_diffErrorLabel->setWordWrap(true);
    m_diffErrorLabel->setContentsMargins(16, 12, 16, 12);
    // A long error message wraps inside the pane's width instead of asking for more.
    m_diffErrorLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setSecondaryStyle(m_diffErrorLabel);
    m_diffErrorLabel->hide();
    preambleLayout->addWidget(m_diffErrorLabel);
    m_filesView->setPreamble(preamble);
    m_content->addWidget(m_filesView);

    // Commits.
    m_commitsList = new QListView(m_content);
    m_commitsModel = new PullRequestCommitModel(m_commitsList);
    m_commitsList->setModel(m_commitsModel);
    m_commitsList->setItemDelegate(new PullRequestCommitDelegate(m_commitsList));
    m_commitsList->setSelectionMode(QAbstractItemView::NoSelection);
    // Holds because the delegate's size hint does not depend on the commit; a delegate with rows
    // of varying height would have to drop this.
    m_commitsList->setUniformItemSizes(true);
    m_commitsList->setFrameShape(QFrame::NoFrame);
    m_content->addWidget(m_commitsList);

    // The picker's index is cast directly to a Tab, so the order of the titles given to the picker
    // must match the order of the enum's values.
    connect(m_tabPicker, &SegmentedPicker::activated, this, [this](int index) { setTab(Tab(index)); });
    connect(m_commentEdit, &QPlainTextEdit::textChanged, this, [this] {
        updateCommentButton();
        fitCommentEdit();
    });
    connect(m_commentButton, &QPushButton::clicked, this, &PullRequestDetailView::postComment);
    connect(m_expandAll, &QPushButton::clicked, this, &PullRequestDetailView::toggleAllFiles);
    connect(m_filesView, &ChangedFilesView::toggleRequested, this, [this](int file) {
        // The row number is checked before it is turned into a path. From there on expansion is
        // tracked by path, which stays meaningful when a reload reorders the files.
        if (file >= 0 && file < m_filesModel->fileCount())
            toggleFile(m_filesModel->change(file).path);
    });
    // The activity of the model affects both the action bar and the comment button, also when it
    // was started elsewhere.
    connect(m_model.get(), &RepositoryModel::activityChanged, this, [this] {
        updateActionBar();
        updateCommentButton();
    });

    // None of the signals above has fired yet, so the initial height, button states, file header
    // and page are set by hand.
    fitCommentEdit();
    updateCommentButton();
    updateFiles();
    updateContent();
}

// A view that goes away ends the gh runs it started: with a stalled network they would hang on.
PullRequestDetailView::~PullRequestDetailView() {
    // Both tokens are null until their first load. A coroutine still waiting resumes after this,
    // finds its QPointer cleared and returns without touching the destroyed view.
    if (m_detailCancellation)
        m_detailCancellation->cancel();
    if (m_diffCancellation)
        m_diffCancellation->cancel();
}

void PullRequestDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the view is hidden and shown; the flag limits the initial
    // fetch to the first one. The loadDiffs() call has an effect only if the Files tab was
    // selected before the view appeared.
    if (m_hasBeenShown)
        return;
    m_hasBeenShown = true;
    loadDetail();
    loadDiffs();
}

// Timeline ---------------------------------------------------------------------------------------

QList<PullRequestDetailView::TimelineItem>
PullRequestDetailView::timelineItems(const PullRequestDetail& detail) {
    // Comments and reviews are collected first and sorted afterwards. The first field of an item
    // is its position in collection order, so it is unique but does not follow the dates: comments
    // of 10:00 and 12:00 and a review of 11:00 get 0, 1 and 2 and appear as 0, 2, 1.
    QList<TimelineItem> items;
    for (const PullRequestDetail::Comment& comment : detail.comments)
        items.append({int(items.size()), GitHubUser::displayName(comment.author), comment.createdAt,
                      comment.body, std::nullopt});
    for (const PullRequestDetail::Review& review : detail.reviews) {
        if (review.state == QLatin1String("PENDING"))
            continue;
        // A review that only carries line comments has no text of its own and would give an empty
        // entry.
        if (review.state == QLatin1String("COMMENTED") && review.body.isEmpty())
            continue;
        // A review without a submission date takes the creation date of the pull request and so
        // sorts near the top.
        items.append({int(items.size()), GitHubUser::displayName(review.author),
                      review.submittedAt.value_or(detail.createdAt), review.body, reviewBadge(review.state)});
    }
    // Stable, so entries with the same date keep the order of collection, comments before reviews.
    std::stable_sort(items.begin(), items.end(),
                     [](const TimelineItem& a, const TimelineItem& b) { return a.date < b.date; });
    return items;
}

QString PullRequestDetailView::mergeSummary(const PullRequestDetail& detail) {
    // Ends in "into" because the header line puts the badge of the base branch right after this
    // text.
    return QStringLiteral("wants to merge ") + QString::number(detail.commits.size()) +
           QStringLiteral(" commit(s) into");
}

// State ------------------------------------------------------------------------------------------

void PullRequestDetailView::setTab(Tab tab) {
    // The picker is set before the early return, so it agrees with the tab after a call from code
    // as well as after a click.
    m_tabPicker->setCurrentIndex(int(tab));
    if (tab == m_tab)
        return;
    m_tab = tab;
    updateContent();
    // Called for every tab; loadDiffs() itself returns unless Files is chosen and the diffs are
    // missing.
    loadDiffs();
}

QString PullRequestDetailView::commentText() const {
    return m_commentEdit->toPlainText();
}

QWidget* PullRequestDetailView::currentContent() const {
    return m_content->currentWidget();
}

void PullRequestDetailView::updateContent() {
    if (m_errorMessage) {
        m_errorState->setDescription(*m_errorMessage);
        m_content->setCurrentWidget(m_errorState);
    } else if (!m_detail) {
        // The tab matters only once there is a detail. Until then a change of tab is just
        // remembered in m_tab, though choosing Files already starts the fetch of the diffs.
        m_content->setCurrentWidget(m_loadingState);
    } else {
        switch (m_tab) {
        case Tab::Conversation:
            m_content->setCurrentWidget(m_conversation);
            break;
        case Tab::Files:
            m_content->setCurrentWidget(m_filesView);
            break;
        case Tab::Commits:
            m_content->setCurrentWidget(m_commitsList);
            break;
        }
    }
}

QCoro::Task<> PullRequestDetailView::loadDetail() {
    // The view may go away while gh runs; nothing of it is touched after that.
    QPointer<PullRequestDetailView> self(this);
    // Local copies live in the coroutine's frame, so the model stays alive during the wait even if
    // the view, and with it m_model, is destroyed.
    std::shared_ptr<RepositoryModel> model = m_model;
    const qint64 number = m_number;
    // A newer load replaces one still running, whose answer would be older anyway.
    const std::shared_ptr<CancellationToken> cancellation = replaceCancellation(m_detailCancellation);
    std::optional<PullRequestDetail> loaded;
    std::optional<QString> failure;
    try {
        QCoro::Task<PullRequestDetail> loading = model->loadPullRequestDetail(number, cancellation);
        loaded = co_await std::move(loading);
    } catch (const GitError& error) {
        failure = error.message();
    }
    // The view is checked first, since it may be gone. A cancelled token means that a newer load
    // has taken over or the view has ended this one, so its result, including an error, is
    // dropped.
    if (!self || cancellation->isCancelled())
        co_return;
    // A reload keeps the old detail on screen until the new one arrives.
    if (loaded) {
        // The detail has to be stored before the calls below, as rebuildConversation() and
        // updateFiles() read it from the member.
        m_detail = std::move(loaded);
        rebuildConversation();
        m_commitsModel->setCommits(m_detail->commits);
        updateFiles();
    } else {
        m_errorMessage = failure;
    }
    updateContent();
}

QCoro::Task<> PullRequestDetailView::loadDiffs() {
    // Once a fetch has succeeded, m_diffs stays set and the diffs are not fetched again. After a
    // failure it is still empty, so returning to the Files tab tries once more.
    if (m_tab != Tab::Files || m_diffs)
        co_return;
    if (!m_model->gitHub()) {
        m_diffError = RepositoryModel::missingGitHubCLIMessage;
        updateFiles();
        co_return;
    }
    QPointer<PullRequestDetailView> self(this);
    // Copied into the coroutine's frame, so the object the fetch was called on outlasts the view
    // and its model.
    const GitHubCLI cli = *m_model->gitHub();
    const qint64 number = m_number;
    const std::shared_ptr<CancellationToken> cancellation = replaceCancellation(m_diffCancellation);
    std::optional<QHash<QString, QList<DiffLine>>> loaded;
    std::optional<QString> failure;
    try {
        QCoro::Task<QHash<QString, QList<DiffLine>>> fetching = cli.pullRequestDiff(number, cancellation);
        loaded = co_await std::move(fetching);
    } catch (const GitError& error) {
        failure = error.message();
    }
    if (!self || cancellation->isCancelled())
        co_return;
    if (loaded) {
        m_diffs = std::move(loaded);
        // An earlier failure no longer applies once a fetch has succeeded.
        m_diffError.reset();
    } else {
        m_diffError = failure;
    }
    updateFiles();
}

// Conversation -----------------------------------------------------------------------------------

void PullRequestDetailView::rebuildConversation() {
    // The checks list stays open or closed across a reload: it is the same summary to the user.
    bool checksExpanded = false;
    // Must be read before the old body is given up below, since the state lives in the old
    // ChecksSummary widget. On the first load there is no body and the list starts closed.
    if (m_conversationBody)
        if (const auto* shown = m_conversationBody->findChild<ChecksSummary*>())
            checksExpanded = shown->isExpanded();
    // Later, not now: a menu of the old action bar may be open in its own event loop.
    if (m_conversationBody) {
        // Deletion waits for the event loop, so the old body is hidden and taken out of the layout
        // now; otherwise both would be visible for a moment.
        m_conversationBody->hide();
        m_conversationLayout->removeWidget(m_conversationBody);
        m_conversationBody->deleteLater();
    }
    // Requires a loaded detail; loadDetail() stores it just before this call.
    const PullRequestDetail& detail = *m_detail;
    QWidget* page = m_conversation->widget();
    m_conversationBody = new QWidget(page);
    auto* column = new QVBoxLayout(m_conversationBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* title = unwrappedLabel(detail.title, m_conversationBody);
    QFont titleFont = PullRequestFonts::title2(font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setObjectName(QStringLiteral("title"));
    allowNarrowing(title); // a long word wraps inside the width instead of widening it
    column->addWidget(title);

    // Header line: who wants to merge what into what.
    const QString author = GitHubUser::displayName(detail.author);
    auto* header = new QWidget(m_conversationBody);
    header->setObjectName(QStringLiteral("headerLine"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(new PullRequestStateIcon(detail.state, detail.isDraft, header));
    auto* authorLabel = unwrappedLabel(author, header);
    QFont medium = authorLabel->font();
    medium.setWeight(QFont::Medium);
    authorLabel->setFont(medium);
    headerLayout->addWidget(authorLabel);
    auto* wants = unwrappedLabel(mergeSummary(detail), header);
    setSecondaryStyle(wants);
    headerLayout->addWidget(wants);
    headerLayout->addWidget(new BadgeLabel(
        detail.baseRefName, withAlpha(systemColor(SystemColor::Gray), 0.75), Qt::white, header));
    auto* from = unwrappedLabel(tr("from"), header);
    setSecondaryStyle(from);
    headerLayout->addWidget(from);
    headerLayout->addWidget(
        new BadgeLabel(detail.headRefName, systemColor(SystemColor::Blue), Qt::white, header));
    headerLayout->addStretch(1);
    column->addWidget(new ClippedRow(header, m_conversationBody));

    // Not clipped: its buttons shorten their titles instead, so none leaves the pane.
    QWidget* actions = makeActionBar(detail, m_conversationBody);
    allowNarrowing(actions);
    column->addWidget(actions);

    if (!detail.labels.isEmpty()) {
        auto* labels = new QWidget(m_conversationBody);
        labels->setObjectName(QStringLiteral("labels"));
        auto* labelsLayout = new QHBoxLayout(labels);
        labelsLayout->setContentsMargins(0, 0, 0, 0);
        labelsLayout->setSpacing(4);
        for (const GitHubLabel& label : detail.labels)
            labelsLayout->addWidget(new GitHubLabelBadge(label, labels));
        labelsLayout->addStretch(1);
        column->addWidget(new ClippedRow(labels, m_conversationBody));
    }

    if (detail.statusCheckRollup && !detail.statusCheckRollup->isEmpty()) {
        auto* checks = new ChecksSummary(*detail.statusCheckRollup, m_conversationBody);
        checks->setExpanded(checksExpanded);
        allowNarrowing(checks);
        column->addWidget(checks);
    }

    column->addWidget(dividerLine(m_conversationBody));

    const QString description =
        detail.body.isEmpty() ? QStringLiteral("_No description provided._") : detail.body;
    // The description is always the first entry, placed ahead of the sorted items whatever their
    // dates are.
    column->addWidget(
        new TimelineEntry(author, detail.createdAt, description, std::nullopt, m_conversationBody));
    for (const TimelineItem& item : timelineItems(detail))
        column->addWidget(
            new TimelineEntry(item.author, item.date, item.body, item.badge, m_conversationBody));

    m_conversationLayout->insertWidget(0, m_conversationBody);
}

QWidget* PullRequestDetailView::makeActionBar(const PullRequestDetail& detail, QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<RepositoryModel> model = m_model;
    const qint64 number = detail.number;

    auto* checkout = new ElidingPushButton(tr("Check Out Branch"), bar);
    connect(checkout, &QPushButton::clicked, this, [model, number] {
        startModelTask(model, [number](RepositoryModel& m) { return m.checkoutPullRequest(number); });
    });
    layout->addWidget(checkout);

    // After a reload the old buttons are on their way to deletion. The members are cleared so that
    // they stay null for a pull request that is not open, which gets neither button.
    m_mergeButton = nullptr;
    m_closeButton = nullptr;
    if (detail.state == QLatin1String("OPEN")) {
        m_mergeButton = new ElidingPushButton(tr("Merge"), bar);
        auto* menu = new QMenu(m_mergeButton);
        for (PullRequestMergeMethod method : allPullRequestMergeMethods())
            menu->addAction(title(method), this, [this, method] { confirmMerge(method); });
        m_mergeButton->setMenu(menu);
        const bool conflicting = detail.mergeable == QStringLiteral("CONFLICTING");
        // Only a definite conflict or a draft blocks merging. Any other value of mergeable, such
        // as UNKNOWN while GitHub is still computing it, leaves the button enabled.
        m_mergeButton->setEnabled(!detail.isDraft && !conflicting);
        if (conflicting)
            m_mergeButton->setToolTip(tr("This branch has conflicts that must be resolved"));
        layout->addWidget(m_mergeButton);

        m_closeButton = new ElidingPushButton(tr("Close"), bar);
        connect(m_closeButton, &QPushButton::clicked, this, &PullRequestDetailView::confirmClose);
        layout->addWidget(m_closeButton);
    }
    layout->addStretch(1);

    auto* open = new ElidingPushButton(tr("Open on GitHub"), bar);
    // Copied because detail refers to m_detail, which a later load replaces while the button may
    // still exist.
    const QUrl url = detail.url;
    connect(open, &QPushButton::clicked, this, [url] { Workspace::openUrl(url); });
    layout->addWidget(open);

    // Set before updateActionBar(), which works on this member. A bar built while the model is
    // busy thus starts disabled.
    m_actionBar = bar;
    updateActionBar();
    return bar;
}

void PullRequestDetailView::updateActionBar() {
    if (m_actionBar)
        m_actionBar->setEnabled(!m_model->activity());
}

void PullRequestDetailView::confirmMerge(PullRequestMergeMethod method) {
    if (!m_detail)
        return;
    // The number is taken now, so the action applies to the pull request named in the question
    // even if the detail is reloaded meanwhile.
    const qint64 number = m_detail->number;
    // The closure is handed to the model itself. A strong pointer in it would make the model keep
    // itself alive for as long as it held the confirmation.
    std::weak_ptr<RepositoryModel> weakModel = m_model;
    m_model->setPendingConfirmation(PendingConfirmation(
        title(method) + QLatin1Char('?'),
        QStringLiteral("Pull request #") + QString::number(number) +
            QStringLiteral(" will be merged into “") + m_detail->baseRefName +
            QStringLiteral("” on GitHub and its branch deleted."),
        tr("Merge"), false, [weakModel, number, method] { return mergeAction(weakModel, number, method); }));
}

void PullRequestDetailView::confirmClose() {
    if (!m_detail)
        return;
    const qint64 number = m_detail->number;
    std::weak_ptr<RepositoryModel> weakModel = m_model;
    m_model->setPendingConfirmation(PendingConfirmation(
        QStringLiteral("Close pull request #") + QString::number(number) + QLatin1Char('?'),
        QStringLiteral("“") + m_detail->title + QStringLiteral("” will be closed without merging."),
        tr("Close Pull Request"), true, [weakModel, number] { return closeAction(weakModel, number); }));
}

void PullRequestDetailView::updateCommentButton() {
    // A comment of nothing but spaces or line breaks counts as empty, although the text is posted
    // untrimmed.
    const bool hasText = !m_commentEdit->toPlainText().trimmed().isEmpty();
    m_commentButton->setEnabled(hasText && !m_model->activity());
}

void PullRequestDetailView::fitCommentEdit() {
    // Three lines at least, eight at most; beyond that the field scrolls.
    const QFontMetrics metrics(m_commentEdit->font());
    int lines = 0;
    // Counts lines as displayed, not paragraphs: one paragraph wrapped over four lines plus an
    // empty one makes 5. A block that has not been laid out yet reports 0 lines and is counted as
    // one.
    for (QTextBlock block = m_commentEdit->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 3, 8);
    const int frame = 2 * m_commentEdit->frameWidth() + int(2 * m_commentEdit->document()->documentMargin());
    // With a line spacing of 16, a frame of 1 and a document margin of 4, three lines give 48 + 10
    // + 2 = 60.
    m_commentEdit->setFixedHeight(lines * metrics.lineSpacing() + frame + 2);
}

void PullRequestDetailView::postComment() {
    // The returned task is dropped on purpose of the slot's void signature; a QCoro task starts at
    // once and runs on without its handle.
    runPostComment();
}

QCoro::Task<> PullRequestDetailView::runPostComment() {
    QPointer<PullRequestDetailView> self(this);
    std::shared_ptr<RepositoryModel> model = m_model;
    const qint64 number = m_number;
    const QString text = m_commentEdit->toPlainText(); // as typed, untrimmed
    const bool posted = co_await model->commentOnPullRequest(number, text);
    // On failure the text stays in the field, so the user can try again.
    if (!self || !posted)
        co_return;
    // The cleared field disables the button; were it focused, focus would pass on to the first
    // control of the page and scroll it into view, far from where the user was writing.
    if (m_commentButton->hasFocus())
        m_commentEdit->setFocus();
    m_commentEdit->clear();
    // Fetches the detail again, which brings the new comment into the timeline. The conversation
    // remains on screen during the fetch.
    co_await loadDetail();
}

// Files ------------------------------------------------------------------------------------------

void PullRequestDetailView::toggleFile(const QString& path) {
    if (m_expandedFiles.contains(path))
        m_expandedFiles.remove(path);
    else
        m_expandedFiles.insert(path);
    // m_expandedFiles is the record of what is open; the model's rows are brought into line with
    // it here.
    for (int file = 0; file < m_filesModel->fileCount(); ++file)
        if (m_filesModel->change(file).path == path)
            m_filesModel->setExpanded(file, m_expandedFiles.contains(path));
    updateFilesHeader();
}

void PullRequestDetailView::toggleAllFiles() {
    // The button's title doubles as the state, so updateFilesHeader() has to run after each change
    // of the set. With two of three files open it reads "Expand All"; a click adds the third and
    // turns it into "Collapse All".
    if (m_expandAll->text() == tr("Collapse All")) {
        m_expandedFiles.clear();
    } else if (m_detail) {
        for (const PullRequestDetail::File& file : m_detail->files)
            m_expandedFiles.insert(file.path);
    }
    m_filesModel->setExpandedPaths(m_expandedFiles);
    updateFilesHeader();
}

void PullRequestDetailView::updateFiles() {
    QList<FileChange> changes;
    if (m_detail) {
        changes.reserve(m_detail->files.size());
        for (const PullRequestDetail::File& file : m_detail->files) {
            FileChange change;
            // A fixed value: only the path and the line counts are taken from the detail.
            change.status = ChangeStatus::Modified;
            change.path = file.path;
            change.additions = file.additions;
            change.deletions = file.deletions;
            changes << change;
        }
    }
    // Unchanged files are not set again. When they do change, the expansion and the diffs are
    // applied afresh, because both are set on the model's current rows. If the diffs came before
    // the detail, this branch is where they reach the model.
    if (changes != m_filesModel->changes()) {
        m_filesModel->setChanges(changes);
        m_filesModel->setExpandedPaths(m_expandedFiles);
        applyDiffs();
    } else if (m_diffs && m_filesModel->fileCount() > 0 && !m_filesModel->hasDiff(0)) {
        applyDiffs();
    }
    // Without a diff and after a failed fetch, expanded files show only their header.
    m_filesModel->setShowsLoading(m_diffs || !m_diffError);
    m_diffErrorLabel->setText(m_diffError.value_or(QString()));
    m_diffErrorLabel->setVisible(m_diffError.has_value());
    if (m_detail)
        m_filesSummary->setText(QString::number(m_detail->changedFiles) +
                                QStringLiteral(" changed files with ") +
                                QString::number(m_detail->additions) + QStringLiteral(" additions and ") +
                                QString::number(m_detail->deletions) + QStringLiteral(" deletions"));
    updateFilesHeader();
}

void PullRequestDetailView::applyDiffs() {
    if (!m_diffs)
        return;
    // A file the diff does not name shows an empty diff.
    for (int file = 0; file < m_filesModel->fileCount(); ++file)
        m_filesModel->setDiff(file, m_diffs->value(m_filesModel->change(file).path));
}

void PullRequestDetailView::updateFilesHeader() {
    const bool allExpanded =
        m_detail && !m_detail->files.isEmpty() && m_expandedFiles.size() == m_detail->files.size();
    m_expandAll->setText(allExpanded ? tr("Collapse All") : tr("Expand All"));
}
