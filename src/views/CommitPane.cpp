/*
 * Builds the detail pane of one commit and fills it in two steps: load() reads the commit and
 * shows its metadata and message, then asks the subclass for the changed files. One stacked widget
 * holds the error, loading, changeset and tree pages, and updateContent() alone picks the page
 * from m_errorMessage, m_commit and m_tab, so code that changes one of these calls it afterwards.
 * The coroutines guard the pane with a QPointer and test it after a successful wait, before
 * touching a member. Once the commit is shown, history reloads replace only its refs, through
 * followRefs().
 */
#include "views/CommitPane.h"

#include "git/GitError.h"
#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/EmptyStateView.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"
#include "views/CommitMessageView.h"
#include "views/CommitMetadataView.h"
#include "views/DiffFetcher.h"
#include "views/TreeBrowserView.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Divider.h"
#include "widgets/Fonts.h"
#include "widgets/PlainLabels.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Used for the margins around the metadata and again in the pane's minimum width; the two must
// agree, or a hash could be cut at the narrowest width.
constexpr int metadataPadding = 16;

// The singular text carries its own number while the plural gets it put in front: a count of 1
// gives "1 addition", 0 gives "0 additions".
QString counted(qint64 count, const QString& one, const QString& many) {
    return count == 1 ? one : QString::number(count) + u' ' + many;
}

} // namespace

CommitPane::CommitPane(std::shared_ptr<RepositoryModel> model, QString hash,
                       std::function<void(const QString&)> onSelectCommit, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_hash(std::move(hash))
    , m_onSelectCommit(std::move(onSelectCommit)) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the short hash and the picker.
    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    m_hashLabel = new QLabel(m_hash.left(8), header);
    m_hashLabel->setTextFormat(Qt::PlainText);
    m_hashLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Scales with the pane's font, so 13 points become 20. A font set in pixels reports a point
    // size of -1, and then a fixed 15 points is used.
    mono.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() * 20.0 / 13.0 : 15);
    m_hashLabel->setFont(mono);
    setSecondaryStyle(m_hashLabel);
    headerRow->addWidget(m_hashLabel);
    headerRow->addStretch(1);

    auto* picker = new QWidget(header);
    picker->setAccessibleName(tr("View"));
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    // A button group is exclusive by default: checking one segment unchecks the other, and a click
    // on the checked one leaves it checked.
    auto* group = new QButtonGroup(picker);
    auto segment = [&](const QString& title) {
        auto* button = new QToolButton(picker);
        button->setText(title);
        button->setCheckable(true);
        button->setAutoRaise(false);
        group->addButton(button);
        pickerRow->addWidget(button);
        return button;
    };
    m_changesetButton = segment(tr("Changeset"));
    m_treeButton = segment(tr("Tree"));
    m_changesetButton->setChecked(true);
    // clicked comes from a user's click and not from setChecked(), so setTab() can set the check
    // marks without calling itself again.
    connect(m_changesetButton, &QAbstractButton::clicked, this, [this] { setTab(Tab::Changeset); });
    connect(m_treeButton, &QAbstractButton::clicked, this, [this] { setTab(Tab::Tree); });
    headerRow->addWidget(picker);
    layout->addWidget(header);
    layout->addWidget(hairlineDivider(this));

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_errorView =
        new EmptyStateView(u"exclamationmark.triangle"_s, tr("Unable to Load Commit"), QString(), m_stack);
    m_stack->addWidget(m_errorView);

    m_loadingView = new QWidget(m_stack);
    auto* loadingLayout = new QGridLayout(m_loadingView);
    loadingLayout->addWidget(new BusyIndicator(m_loadingView), 0, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingView);

    // The changeset: one list of file rows with the metadata, message and summary above them.
    m_files = new ChangedFilesModel(this);
    m_changeset = new ChangedFilesView(m_stack);
    m_changeset->setModel(m_files);
    m_preamble = new QWidget;
    m_preambleLayout = new QVBoxLayout(m_preamble);
    m_preambleLayout->setContentsMargins(0, 0, 0, 0);
    m_preambleLayout->setSpacing(0);
    m_message = new CommitMessageView(m_preamble);
    // A message taller than the column scrolls inside its box.
    m_message->setHeightBound(m_changeset->viewport());
    // The divider and message go in now, before any commit is known; showCommit() later inserts
    // the metadata at index 0, above both.
    m_preambleLayout->addWidget(hairlineDivider(m_preamble));
    m_preambleLayout->addWidget(m_message);

    auto* summaryRow = new QWidget(m_preamble);
    auto* summaryLayout = new QHBoxLayout(summaryRow);
    summaryLayout->setContentsMargins(16, 8, 16, 8);
    m_expandAll = new QPushButton(tr("Expand All"), summaryRow);
    setLinkStyle(m_expandAll);
    connect(m_expandAll, &QPushButton::clicked, this, [this] { toggleAll(); });
    m_summary = new QLabel(summaryRow);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(scaledFont(font(), 12.0 / 13.0));
    setSecondaryStyle(m_summary);
    summaryLayout->addWidget(m_expandAll);
    summaryLayout->addStretch(1);
    summaryLayout->addWidget(m_summary);
    m_preambleLayout->addWidget(summaryRow);
    m_preambleLayout->addWidget(hairlineDivider(m_preamble));
    m_changeset->setPreamble(m_preamble);
    m_stack->addWidget(m_changeset);
    // Never so narrow that a hash is cut: the metadata puts a hash under its label when it must,
    // and the list beside it may show its scroll bar.
    setMinimumWidth(CommitMetadataView::wholeHashWidth(font(), m_hash.size()) + 2 * metadataPadding +
                    2 * m_changeset->frameWidth() +
                    m_changeset->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                      m_changeset->verticalScrollBar()));

    connect(m_files, &ChangedFilesModel::expansionChanged, this, [this] { updateSummary(); });
    connect(m_changeset, &ChangedFilesView::toggleRequested, this,
            [this](int file) { m_files->toggleExpanded(file); });

    // These two calls read the model, the summary widgets and the stack, so they come after all of
    // those exist. With neither commit nor error yet, the loading page is chosen.
    updateSummary();
    updateContent();
    if (m_model)
        connect(m_model.get(), &RepositoryModel::historyItemsChanged, this, [this] { followRefs(); });
}

CommitPane::~CommitPane() = default;

const QList<FileChange>& CommitPane::changes() const {
    return m_files->changes();
}

// Runs commit, metadata, file listing and rows strictly in that order. Without a model it returns
// at once and the loading page stays.
QCoro::Task<> CommitPane::load() {
    // The pane may go away while git runs; nothing of it is touched after that.
    QPointer<CommitPane> self(this);
    // The copies live in the coroutine's frame, so the model and the hash remain valid across the
    // waits even if the pane and its members are destroyed.
    std::shared_ptr<RepositoryModel> model = m_model;
    const QString hash = m_hash;
    std::optional<QString> failure;
    if (!model)
        co_return;
    try {
        QCoro::Task<Commit> loading = model->loadCommit(hash);
        Commit commit = co_await std::move(loading);
        if (!self)
            co_return;
        // Shown before the files are listed, so the metadata and message can be read while that
        // second wait runs. showChanges() relies on it too: the fetcher made here serves the rows
        // that come later.
        showCommit(commit);
        QCoro::Task<QList<Listing>> listing = listChanges(commit);
        QList<Listing> listings = co_await std::move(listing);
        if (!self)
            co_return;
        showChanges(listings);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // An exception may also arrive after the pane has gone, so the pane is tested here once more
    // before the failure is stored in it.
    if (!self || !failure)
        co_return;
    // This also covers a listing that fails after the commit was shown: updateContent() tests the
    // error first, so the error page then replaces the changeset.
    m_errorMessage = failure;
    m_errorView->setDescription(*failure);
    updateContent();
}

// Does nothing until showCommit() has set both the commit and the metadata. A reload before that
// loses nothing, since showCommit() looks up the listed refs itself.
QCoro::Task<> CommitPane::followRefs() {
    QPointer<CommitPane> self(this);
    std::shared_ptr<RepositoryModel> model = m_model;
    if (!model || !m_commit || !m_metadata)
        co_return;
    // Lets the latest reload win. If reload 1 waits for git and reload 2 raises the number to 2,
    // the first one resumes holding 1 and drops its refs. The listed branch raises it as well, so
    // a slow answer from git can't overwrite refs taken from the history.
    const int generation = ++m_refsGeneration;
    QList<GitRef> refs;
    if (const Commit* listed = model->listedCommit(m_hash)) {
        // The refs are copied right away, with no wait between finding the listed commit and
        // reading it, so the model's pointer is never held across a reload.
        refs = listed->refs;
    } else {
        // Not in the loaded history (a stash, another scope, a commit a reset left): ask git.
        try {
            QCoro::Task<Commit> loading = model->loadCommit(m_hash);
            const Commit fresh = co_await std::move(loading);
            refs = fresh.refs;
        } catch (const std::exception&) {
            // Leaves without touching a member, so it needs no test of the pane first.
            co_return; // the refs shown stay; the next reload tries again
        }
        if (!self || generation != m_refsGeneration)
            co_return;
    }
    // The pane and the metadata view each hold their own copy of the commit; both are updated so
    // that commit() and the Refs row agree.
    m_commit->refs = refs;
    m_metadata->setRefs(refs);
}

// Fills the changeset's upper part and creates the fetcher. load() calls it once, before
// showChanges(); a second call would insert a second metadata block.
void CommitPane::showCommit(const Commit& commit) {
    m_commit = commit;
    // The history may have been reloaded since the commit was read: its refs are the current ones.
    if (const Commit* listed = m_model->listedCommit(m_hash))
        m_commit->refs = listed->refs;
    m_metadata = makeMetadata(*m_commit, m_preamble);
    auto* padded = new QWidget(m_preamble);
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(metadataPadding, metadataPadding, metadataPadding, metadataPadding);
    paddedLayout->addWidget(m_metadata);
    m_preambleLayout->insertWidget(0, padded);
    // The subject stands in when the body is empty, so the message box still has text.
    m_message->setMessage(commit.body.isEmpty() ? commit.subject : commit.body);

    // The fetcher is this pane's child, so the pane outlives every call of it.
    auto fetch = [this](FileChange change) {
        // The commit is looked up before the change is moved into diff(). Inside one call the
        // order of arguments is unspecified, and the lookup could read a change already moved
        // from.
        Commit in = diffedIn(change);
        return m_model->diff(std::move(change), std::move(in));
    };
    m_fetcher = new DiffFetcher(m_files, fetch, this);
    m_fetcher->followView(m_changeset);
    updateContent();
}

void CommitPane::showChanges(const QList<Listing>& listings) {
    // Stored before the model gets its rows, so diffedIn() can find the right commit for a diff
    // requested from then on.
    m_listings = listings;
    QList<FileChange> changes;
    for (const Listing& listing : listings)
        changes += listing.changes;
    m_files->setChanges(changes);
    updateSummary();
}

// Searches from the last listing down to index 1 and falls back to index 0 without searching it:
// with three listings it tries 2, then 1, then takes 0. A change equal in two later listings goes
// to the last of them. With no listings it needs m_commit to be set.
Commit CommitPane::diffedIn(const FileChange& change) const {
    // The first listing is the commit's own and the longest: it takes what no other one holds.
    for (qsizetype i = m_listings.size() - 1; i > 0; --i)
        if (m_listings.at(i).changes.contains(change))
            return m_listings.at(i).commit;
    return m_listings.isEmpty() ? *m_commit : m_listings.first().commit;
}

void CommitPane::setTab(Tab tab) {
    // Set even when the tab stays the same, so the check marks always match the requested tab.
    m_changesetButton->setChecked(tab == Tab::Changeset);
    m_treeButton->setChecked(tab == Tab::Tree);
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Each visit to a tab starts afresh: the tree lists again, the rows load their diffs again.
    if (m_tree) {
        // Removing a page from the stack doesn't delete it. The delete turns the QPointer m_tree
        // null, which is what makes updateContent() build a new browser on the next visit.
        m_stack->removeWidget(m_tree);
        delete m_tree;
    }
    if (tab == Tab::Tree)
        m_files->discardDiffs();
    updateContent();
}

// The order of the tests is the priority: an error, then a missing commit, then the tab. Choosing
// Tree while the commit loads only records the tab; the browser is built when showCommit() calls
// this, since it needs the commit's hash.
void CommitPane::updateContent() {
    QWidget* shown = nullptr;
    if (m_errorMessage) {
        shown = m_errorView;
    } else if (!m_commit) {
        shown = m_loadingView;
    } else if (m_tab == Tab::Tree) {
        if (!m_tree) {
            m_tree = new TreeBrowserView(m_model, m_commit->hash, m_stack);
            m_stack->addWidget(m_tree);
        }
        shown = m_tree;
    } else {
        shown = m_changeset;
    }
    m_stack->setCurrentWidget(shown);
}

QWidget* CommitPane::currentContent() const {
    return m_stack->currentWidget();
}

QAbstractButton* CommitPane::tabButton(Tab tab) const {
    return tab == Tab::Changeset ? m_changesetButton : m_treeButton;
}

// Changes without a line count add zero but still count as files: one with 12 additions and 1
// deletion plus one with 1 addition and no deletion count give "Showing 2 changed files with 13
// additions and 1 deletion".
QString CommitPane::summaryText(const QList<FileChange>& changes) {
    qint64 additions = 0;
    qint64 deletions = 0;
    for (const FileChange& change : changes) {
        additions += change.additions.value_or(0);
        deletions += change.deletions.value_or(0);
    }
    return u"Showing "_s + counted(changes.size(), u"1 changed file"_s, u"changed files"_s) + u" with "_s +
           counted(additions, u"1 addition"_s, u"additions"_s) + u" and "_s +
           counted(deletions, u"1 deletion"_s, u"deletions"_s);
}

bool CommitPane::allExpanded() const {
    return m_files->allExpanded();
}

// The button's text isn't set here; it follows through the model's expansionChanged signal, which
// is connected to updateSummary().
void CommitPane::toggleAll() {
    m_files->setAllExpanded(!m_files->allExpanded());
}

void CommitPane::updateSummary() {
    m_summary->setText(summaryText(m_files->changes()));
    m_expandAll->setText(allExpanded() ? tr("Collapse All") : tr("Expand All"));
    m_expandAll->setEnabled(m_files->fileCount() > 0);
}

// Null until the Tree tab is shown with a loaded commit, and again after the pane returns to the
// changeset, so callers shouldn't keep the pointer across a change of tab.
TreeBrowserView* CommitPane::treeBrowser() const {
    return m_tree;
}
