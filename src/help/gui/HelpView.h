#pragma once

#include "help/HelpTopic.h"
#include "help/gui/HelpArticleView.h"

#include <QPointer>
#include <QWidget>

class AppState;
class EmptyStateView;
class QLineEdit;
class QTreeWidget;
class QVBoxLayout;

// The help window's content: a sidebar with the search field and the topics in their groups, and
// the article of the selected topic, which is AppState's help topic. Every opener steers it by
// writing that topic.
class HelpView : public QWidget {
    Q_OBJECT
public:
    HelpView(AppState* appState, QWidget* parent = nullptr);

    // The related-topic links' action: selects the topic when it differs (the window is open).
    void showTopic(HelpTopic topic);

    // The sidebar's groups in order, and those the current query keeps.
    static const QList<HelpTopicGroup>& groups() { return helpTopicGroups(); }
    QList<HelpTopicGroup> filteredGroups() const;

    QLineEdit* searchField() const { return m_search; }
    QTreeWidget* topicList() const { return m_list; }
    HelpArticleView* articleView() const { return m_article; }
    // The placeholder shown over the empty list when nothing matches.
    EmptyStateView* noResultsView() const { return m_noResults; }

private:
    void searchTextChanged(const QString& text);
    void rebuildList(const QList<HelpTopicGroup>& groups);
    void highlightSelectedTopic();
    void listSelectionChanged();
    void showArticle();

    AppState* m_appState;
    QLineEdit* m_search;
    QTreeWidget* m_list;
    EmptyStateView* m_noResults;
    QVBoxLayout* m_detail;
    QPointer<HelpArticleView> m_article;
    QString m_normalizedQuery;
    bool m_updatingList = false;
};
