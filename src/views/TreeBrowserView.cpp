/*
 * Shows one commit's file tree beside the text of the selected file, with two coroutines that wait
 * on git and then update the view. The constructor builds the widgets and starts loadTree, which
 * fills the node model and the two maps that loadContents looks paths up in. A selection, made in
 * the outline or by code, goes through setSelection, which starts a new loadContents. What the
 * pane shows follows from the selection, the model and m_contents, so updatePane is called after
 * these change.
 */
#include "views/TreeBrowserView.h"

#include "git/GitError.h"
#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/EmptyStateView.h"
#include "views/TreeNodeModel.h"
#include "widgets/DiffView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Clicks select without scrolling (autoScroll is off), but a selection moved by the keyboard,
// arrows or type-ahead, is brought into view: it would otherwise move out of sight.
class Outline : public QTreeView {
public:
    using QTreeView::QTreeView;

    void keyboardSearch(const QString& search) override {
        // Taken before the base class handles the input, because afterwards the old position is
        // gone.
        const QModelIndex before = currentIndex();
        QTreeView::keyboardSearch(search);
        revealIfMoved(before);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex before = currentIndex();
        QTreeView::keyPressEvent(event);
        revealIfMoved(before);
    }

private:
    // A key that leaves the current item where it was does not scroll, so the outline stays where
    // the user scrolled it.
    void revealIfMoved(const QModelIndex& before) {
        if (currentIndex().isValid() && currentIndex() != before)
            scrollTo(currentIndex());
    }
};

} // namespace

TreeBrowserView::TreeBrowserView(std::shared_ptr<RepositoryModel> model, QString hash, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_hash(std::move(hash)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_nodes = new TreeNodeModel(this);
    m_outline = new Outline(m_splitter);
    m_outline->setModel(m_nodes);
    m_outline->setHeaderHidden(true);
    m_outline->setUniformRowHeights(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setTextElideMode(Qt::ElideRight);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setAutoScroll(false);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_outline->setMinimumWidth(180);
    m_outline->header()->setStretchLastSection(true);
    // The highlight is the selection: a click on empty space or a Ctrl+click on the selected
    // item clears it while the current item stays, and the pane then shows nothing.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Read from the selection model because the signal's own arguments carry just the
        // difference from the previous selection.
        const QModelIndexList selected = m_outline->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            setSelection(std::nullopt);
        else
            setSelection(m_nodes->path(selected.first()));
    });

    m_pane = new QStackedWidget(m_splitter);
    m_pane->setMinimumWidth(240);
    m_placeholder = new EmptyStateView(u"doc.text"_s, tr("Select a File"), QString(), m_pane);
    m_pane->addWidget(m_placeholder);
    m_progress = new QWidget(m_pane);
    auto* progressLayout = new QGridLayout(m_progress);
    progressLayout->addWidget(new BusyIndicator(m_progress), 0, 0, Qt::AlignCenter);
    m_pane->addWidget(m_progress);
    m_text = new QPlainTextEdit(m_pane);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(12);
    m_text->setFont(DiffLineRow::font()); // the diff view's monospaced size
    m_pane->addWidget(m_text);

    m_splitter->addWidget(m_outline);
    m_splitter->addWidget(m_pane);
    // Extra width goes to the pane, so the outline keeps its width when the window grows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({260, 10000});

    // These come last because they use the pane's widgets, and a coroutine already runs inside the
    // constructor until it first has to wait.
    updatePane();
    loadTree();
    loadContents();
}

QCoro::Task<> TreeBrowserView::loadTree() {
    // The view may be destroyed during the wait. What the read needs is therefore copied to
    // locals, the shared pointer keeps the model alive, and the weak pointer is tested before any
    // member is touched again.
    QPointer<TreeBrowserView> self(this);
    std::shared_ptr<RepositoryModel> model = m_model;
    const QString hash = m_hash;
    std::optional<GitClient::FileTree> tree;
    try {
        QCoro::Task<GitClient::FileTree> listing = model->git().fileTree(hash);
        tree = co_await std::move(listing);
    } catch (...) {
        // A failed listing leaves the outline empty, without a message.
    }
    if (!self)
        co_return;
    if (tree) {
        m_blobs = std::move(tree->blobs);
        m_submodules = std::move(tree->submodules);
        const QList<QString> submodulePaths = m_submodules.keys();
        m_nodes->setTree(std::move(tree->nodes), std::move(tree->paths),
                         QSet<QString>(submodulePaths.cbegin(), submodulePaths.cend()));
    }
    // Set after a failed listing too: the flag says that the listing has ended, not that there is
    // a tree.
    m_treeLoaded = true;
    // The listing may arrive after a selection was made (only possible by code); show it now.
    updatePane();
    emit treeLoaded();
}

void TreeBrowserView::setSelection(const std::optional<QString>& path) {
    // Choosing the same path again starts no new read, even when the last one ended in an error.
    if (path == m_selection)
        return;
    m_selection = path;
    // A path the tree does not hold gives an invalid index: the highlight is cleared, yet
    // m_selection keeps the path.
    const QModelIndex index = path ? m_nodes->indexOfPath(*path) : QModelIndex();
    if (m_outline->currentIndex() != index) {
        // Without the blocker the outline's change would call back into setSelection. For an
        // unlisted path, the cleared highlight would then replace the path just stored with no
        // selection.
        const QSignalBlocker blocker(m_outline->selectionModel());
        if (index.isValid())
            m_outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else
            m_outline->selectionModel()->clearSelection();
    }
    loadContents();
}

QCoro::Task<> TreeBrowserView::loadContents() {
    // Two quick selections may raise the counter from 4 to 5 and then 6; the read started as 5
    // finds 6 when it resumes and drops its text, whichever read finishes first.
    const quint64 generation = ++m_contentsGeneration;
    m_contents.reset();
    if (m_selection && m_submodules.contains(*m_selection)) {
        // Nothing to read: the tree holds only the commit the submodule is at.
        m_contents = tr("“%1” is a submodule at commit %2.")
                         .arg(m_selection->section(u'/', -1), m_submodules.value(*m_selection));
        updatePane();
        emit contentsLoaded();
        co_return;
    }
    updatePane();
    // With no file to read the load ends here, and the signal is still sent so that a listener is
    // not left waiting.
    if (!m_selection || !m_nodes->isFile(*m_selection)) {
        emit contentsLoaded();
        co_return;
    }
    QPointer<TreeBrowserView> self(this);
    std::shared_ptr<RepositoryModel> model = m_model;
    QString text;
    try {
        // The object id is looked up before the wait, while the selection is still the one this
        // call was started for.
        QCoro::Task<QString> reading = model->fileContents(m_blobs.value(*m_selection));
        text = co_await std::move(reading);
    } catch (const std::exception& error) {
        // The error takes the place of the file's text, so m_contents is filled and the progress
        // indicator goes away.
        text = errorText(error);
    }
    // Only the read of the file still selected may fill the pane.
    if (!self || generation != m_contentsGeneration)
        co_return;
    m_contents = text;
    updatePane();
    emit contentsLoaded();
}

void TreeBrowserView::updatePane() {
    // A path in neither of the model's sets leads to the placeholder, just as no selection does.
    const bool fileSelected =
        m_selection && (m_nodes->isFile(*m_selection) || m_nodes->isSubmodule(*m_selection));
    if (fileSelected && m_contents) {
        // Setting the text again would lose the reader's cursor, marked text and scroll position,
        // so equal text is left alone.
        if (m_text->toPlainText() != *m_contents)
            m_text->setPlainText(*m_contents);
        m_pane->setCurrentWidget(m_text);
    } else if (fileSelected) {
        m_pane->setCurrentWidget(m_progress);
    } else {
        m_pane->setCurrentWidget(m_placeholder);
    }
}

QWidget* TreeBrowserView::currentPane() const {
    return m_pane->currentWidget();
}
