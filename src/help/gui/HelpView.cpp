/*
 * Builds the help window and keeps three things in step: the search field, the topic list and the
 * article. AppState's topic is the single source of truth: list clicks and article links only
 * write it, and its change signal then moves the highlight and swaps the article. Typing rebuilds
 * the list and may write a new topic as well. While code changes the list itself, m_updatingList
 * mutes the selection handler, so those changes are not taken for the user's choice.
 */
#include "help/gui/HelpView.h"

#include "help/HelpSearch.h"
#include "help/gui/HelpArticleView.h"
#include "model/AppState.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/SymbolIcons.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds the topic's raw value on topic rows. Headers have no such data, so they read back as an
// empty string.
constexpr int kTopicRole = Qt::UserRole;

// The topic list: the group headers are top-level rows that cannot be selected, so the arrow keys
// step over them to the next topic instead of stopping there.
class TopicList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // The base class picks the target row, and a header is then passed over in the direction of
    // travel. Home lands on the first header and moves down to its first topic; Up from that topic
    // finds nothing above the header, so the current row stays.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
        // End counts as upwards because it starts from the bottom, where only the rows above can
        // hold a topic.
        const bool upwards =
            action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
        while (next.isValid() && !next.parent().isValid())
            next = upwards ? indexAbove(next) : indexBelow(next);
        return next.isValid() ? next : currentIndex();
    }
};
} // namespace

// The state is used without a null check and kept as a plain pointer, so it must exist and outlive
// the view.
HelpView::HelpView(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    setWindowTitle(tr("Pindrel Help"));
    setMinimumSize(680, 440);

    auto* sidebar = new QWidget(this);
    sidebar->setMinimumWidth(200);
    sidebar->setMaximumWidth(300);
    auto* sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(8, 8, 0, 8);
    sidebarColumn->setSpacing(6);
    m_search = new QLineEdit(sidebar);
    m_search->setPlaceholderText(tr("Search Help"));
    m_search->setClearButtonEnabled(true);
    sidebarColumn->addWidget(m_search);

    auto* listArea = new QWidget(sidebar);
    auto* listStack = new QStackedLayout(listArea);
    // Both widgets share one area here, and the current one is raised. The first widget added
    // becomes current, so the placeholder has to be added before the list to lie over it.
    listStack->setStackingMode(QStackedLayout::StackAll);
    m_list = new TopicList(listArea);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(8);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_noResults = new EmptyStateView(QStringLiteral("magnifyingglass"), QString(), QString(), listArea);
    // The placeholder covers the list, so clicks have to pass through it.
    m_noResults->setAttribute(Qt::WA_TransparentForMouseEvents);
    listStack->addWidget(m_noResults);
    listStack->addWidget(m_list);
    m_noResults->hide();
    sidebarColumn->addWidget(listArea, 1);

    auto* detail = new QWidget(this);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(sidebar);
    split->addWidget(detail);
    // Extra window width goes to the article; the sidebar keeps its size, which starts at 230,
    // within its limits of 200 to 300.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({230, 670});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(m_search, &QLineEdit::textChanged, this, &HelpView::searchTextChanged);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &HelpView::listSelectionChanged);
    // Runs for every writer of the topic, inside this view or outside it, so none of them has to
    // refresh the view.
    connect(m_appState, &AppState::helpTopicChanged, this, [this] {
        highlightSelectedTopic();
        showArticle();
    });
    // The topic signal reports changes only, so the first list and article are built by hand.
    rebuildList(filteredGroups());
    showArticle();
}

void HelpView::showTopic(HelpTopic topic) {
    if (m_appState->helpTopic() != topic)
        m_appState->setHelpTopic(topic);
}

QList<HelpTopicGroup> HelpView::filteredGroups() const {
    return HelpSearch::filteredGroups(m_search->text());
}

// The list is rebuilt on every edit, even when the normalized query stays the same, because the
// placeholder's title quotes the text as typed.
void HelpView::searchTextChanged(const QString& text) {
    const QList<HelpTopicGroup> groups = filteredGroups(); // one result feeds the list and the selection
    rebuildList(groups);
    const QString normalized = HelpSearch::normalizedQuery(text);
    // Only a real change of the query may move the selection; otherwise an edit that normalization
    // removes could take the reader off the current article.
    if (normalized == m_normalizedQuery)
        return;
    m_normalizedQuery = normalized;
    if (auto topic = HelpSearch::selectionAfterQueryChange(m_appState->helpTopic(), filteredGroups()))
        m_appState->setHelpTopic(*topic);
}

// Replaces all rows, so item pointers taken from the list earlier are invalid afterwards.
void HelpView::rebuildList(const QList<HelpTopicGroup>& groups) {
    const QString query = m_search->text();
    // Clearing the list drops its selection, which must not reach listSelectionChanged() as a user
    // action.
    m_updatingList = true;
    m_list->clear();
    for (const HelpTopicGroup& group : groups) {
        auto* header = new QTreeWidgetItem(m_list, {group.title});
        // Enabled but not selectable, so the title is drawn normally and a click on it chooses no
        // topic.
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = m_list->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        header->setFont(0, font);
        header->setForeground(0, m_list->palette().color(QPalette::PlaceholderText));
        for (HelpTopic topic : group.topics) {
            auto* row = new QTreeWidgetItem(header, {title(topic)});
            row->setIcon(0, symbolIcon(symbolName(topic)));
            row->setData(0, kTopicRole, rawValue(topic));
        }
    }
    m_list->expandAll();
    m_updatingList = false;
    // The new rows carry no selection, so it is restored from AppState. This call sets and resets
    // m_updatingList itself, which is why it follows the reset above.
    highlightSelectedTopic();
    m_noResults->setTitle(tr("No Results for “%1”").arg(query));
    m_noResults->setVisible(groups.isEmpty());
}

// Finds the row by raw value and selects it. When the search has filtered the topic out, no row is
// selected, yet the topic and its article stay.
void HelpView::highlightSelectedTopic() {
    const QString selected = rawValue(m_appState->helpTopic());
    m_updatingList = true;
    QTreeWidgetItem* match = nullptr;
    for (int g = 0; g < m_list->topLevelItemCount() && !match; ++g) {
        QTreeWidgetItem* group = m_list->topLevelItem(g);
        for (int t = 0; t < group->childCount() && !match; ++t)
            if (group->child(t)->data(0, kTopicRole).toString() == selected)
                match = group->child(t);
    }
    m_list->clearSelection();
    if (match) {
        m_list->setCurrentItem(match);
        match->setSelected(true);
    }
    m_updatingList = false;
}

// A click only writes the topic through showTopic(); the signal from AppState then updates the
// highlight and the article.
void HelpView::listSelectionChanged() {
    if (m_updatingList)
        return;
    // The newly chosen topic, if any; a cleared selection or a group header selects nothing.
    std::optional<HelpTopic> chosen;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const auto topic = helpTopicFromRawValue(item->data(0, kTopicRole).toString());
        if (topic && *topic != m_appState->helpTopic())
            chosen = topic;
    }
    if (chosen)
        showTopic(*chosen);
    else
        highlightSelectedTopic(); // a topic is always selected: the list may not clear it
}

void HelpView::showArticle() {
    const HelpTopic topic = m_appState->helpTopic();
    // Keeps the article, and with it the reading position, when the topic is already shown.
    if (m_article && m_article->topic() == topic)
        return;
    // A new article for a new topic, so it starts at the top. The old one may be running the click
    // of its related-topic link, so it goes later.
    if (m_article) {
        m_detail->removeWidget(m_article);
        // Leaving the layout neither hides nor deletes the widget, so without this it would stay
        // visible beside its successor until the deferred deletion.
        m_article->hide();
        m_article->deleteLater();
    }
    m_article = new HelpArticleView(
        topic, [this](HelpTopic other) { showTopic(other); }, this);
    m_detail->addWidget(m_article);
}
