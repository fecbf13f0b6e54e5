/*
 * Drives a real HelpView through its widgets and checks three things that must agree: the help
 * topic in AppState, the highlighted sidebar row and the article shown. A test changes the topic
 * from one side, by a key or click in the view or by setHelpTopic, and reads the result on the
 * other. Further tests build a HelpArticleView alone to check rendered markdown, and a MyApp to
 * compare the shortcut table with the keys of live menu actions. The helpers at the top reduce
 * widgets to plain strings for the comparisons.
 */
#include "help/gui/HelpView.h"

#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "help/HelpContent.h"
#include "help/gui/HelpArticleView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/MarkdownLabel.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "views/CommitComposer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
using T = HelpTopic;

// Collects only the children of the top-level items, so group headers are not counted as topics.
// Rows that are merely hidden would still be listed, so these expectations hold only if the filter
// takes rows out of the tree.
QStringList listedTitles(const HelpView& view) {
    QStringList titles;
    QTreeWidget* list = view.topicList();
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        for (int t = 0; t < list->topLevelItem(g)->childCount(); ++t)
            titles << list->topLevelItem(g)->child(t)->text(0);
    return titles;
}

// Reads the selection, not the current item. It returns a list so that comparing it with one title
// also fails when no row or a second row is selected.
QStringList highlighted(const HelpView& view) {
    QStringList titles;
    for (QTreeWidgetItem* item : view.topicList()->selectedItems())
        titles << item->text(0);
    return titles;
}

// Topics are children of the group headers, hence the recursive match, which finds headers by
// their title too. The result is null for a title that is filtered out, and the callers use it
// unchecked.
QTreeWidgetItem* row(const HelpView& view, const QString& title) {
    const auto items = view.topicList()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// The label holds HTML. Going through a document drops the tags and decodes the entities, so
// "&lt;b" comes back as "<b" and can be searched as a reader sees it.
QString plainText(const MarkdownLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Gives the first match in child order, or null. The article owns the label, so the pointer is
// valid only as long as the article is.
const MarkdownLabel* labelWith(const HelpArticleView* article, const QString& plain) {
    for (const MarkdownLabel* label : article->findChildren<MarkdownLabel*>())
        if (plainText(label).contains(plain))
            return label;
    return nullptr;
}
} // namespace

TEST(HelpViewTest, SearchFiltersTheSidebarAndMovesTheSelectionOnlyWhenItIsHidden) {
    AppState state;
    state.setHelpTopic(T::Stashes);
    HelpView view(&state);
    // Made after the topic is set, so it counts only the changes that the view causes.
    QSignalSpy changes(&state, &AppState::helpTopicChanged);
    EXPECT_EQ(view.searchField()->placeholderText(), "Search Help");
    EXPECT_EQ(listedTitles(view).size(), 13);
    EXPECT_EQ(highlighted(view), QStringList{"Stashes"});

    // Blanks alone count as an empty query, so nothing is filtered.
    QTest::keyClicks(view.searchField(), "   ");
    EXPECT_EQ(listedTitles(view).size(), 13);
    EXPECT_EQ(changes.count(), 0);

    view.searchField()->clear();
    QTest::keyClicks(view.searchField(), "Keyboard");
    EXPECT_EQ(listedTitles(view), QStringList{"Keyboard Shortcuts"});
    EXPECT_EQ(state.helpTopic(), T::Shortcuts) << "the first listed topic is selected";
    EXPECT_EQ(view.articleView()->topic(), T::Shortcuts);
    // Typing sends one key at a time, so the filter also sees prefixes such as "K" and the topic
    // may move more than once. The count is noted here instead of being expected to be one.
    const int afterMove = changes.count();
    QTest::keyClicks(view.searchField(), "  ");
    view.searchField()->setText("  KEYBOARD  ");
    EXPECT_EQ(changes.count(), afterMove) << "same normalised query: the handler does not run";

    // The title "Keyboard Shortcuts" does not contain "stash", so the topic stays listed only
    // because the search looks further than titles.
    view.searchField()->setText("stash");
    EXPECT_EQ(state.helpTopic(), T::Shortcuts) << "a listed selection stays, though other topics come first";
    EXPECT_NE(listedTitles(view).first(), "Keyboard Shortcuts");
    EXPECT_EQ(highlighted(view), QStringList{"Keyboard Shortcuts"});

    // Nothing matches: the placeholder names the query as typed, the selection and article stay.
    HelpArticleView* article = view.articleView();
    // The view has not been shown, so isVisible would be false in either case. isVisibleTo tells
    // whether the placeholder would appear along with the view.
    EXPECT_FALSE(view.noResultsView()->isVisibleTo(&view));
    view.searchField()->setText("Xyzzy ");
    EXPECT_TRUE(listedTitles(view).isEmpty());
    EXPECT_TRUE(view.noResultsView()->isVisibleTo(&view));
    EXPECT_EQ(view.noResultsView()->title(), "No Results for “Xyzzy ”");
    EXPECT_EQ(state.helpTopic(), T::Shortcuts);
    EXPECT_EQ(view.articleView(), article);

    view.searchField()->clear();
    EXPECT_EQ(listedTitles(view).size(), 13);
    EXPECT_FALSE(view.noResultsView()->isVisibleTo(&view));
    EXPECT_EQ(state.helpTopic(), T::Shortcuts) << "clearing keeps the new selection";
    EXPECT_EQ(highlighted(view), QStringList{"Keyboard Shortcuts"});
}

TEST(HelpViewTest, TheSidebarAlwaysHasTheSelectedTopicAndFollowsIt) {
    AppState state;
    HelpView view(&state);
    // Making a row current also selects it, as a click would, which sends the change from the view
    // to the state.
    view.topicList()->setCurrentItem(row(view, "Fetch, Pull and Push"));
    EXPECT_EQ(state.helpTopic(), T::Remotes);
    EXPECT_EQ(view.articleView()->topic(), T::Remotes);

    // An empty selection is not passed on as a topic: the state keeps its value and the row is
    // highlighted again.
    view.topicList()->clearSelection();
    EXPECT_EQ(state.helpTopic(), T::Remotes);
    EXPECT_EQ(highlighted(view), QStringList{"Fetch, Pull and Push"});

    row(view, "Basics")->setSelected(true); // a group header is no topic
    EXPECT_EQ(state.helpTopic(), T::Remotes);

    state.setHelpTopic(T::Undoing); // from a help button or the menu
    EXPECT_EQ(highlighted(view), QStringList{"Undoing Changes"});
    EXPECT_EQ(view.articleView()->topic(), T::Undoing);
}

TEST(HelpViewTest, ArrowKeysStepOverTheGroupHeaders) {
    AppState state;
    state.setHelpTopic(T::CommitDetails); // the last topic of its group
    HelpView view(&state);
    view.show();
    QTreeWidget* list = view.topicList();
    list->setFocus();
    // The next row down is a header, so one key press has to land on the topic beyond it. Key_Up
    // then crosses the same header back.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(state.helpTopic(), T::Committing);
    EXPECT_EQ(highlighted(view), QStringList{"Committing Changes"});
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(state.helpTopic(), T::CommitDetails);
    state.setHelpTopic(T::GettingStarted);
    QTest::keyClick(list, Qt::Key_Up); // above the first topic there is only its header
    EXPECT_EQ(state.helpTopic(), T::GettingStarted);
    EXPECT_EQ(highlighted(view), QStringList{"Getting Started"});
}

TEST(HelpViewTest, ArticlesRenderTheirMarkdownAndKeepCodeLiteral) {
    HelpArticleView article(T::Conflicts, {});
    const auto* title = article.findChild<QLabel*>("helpArticleTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Resolving Conflicts");
    EXPECT_TRUE(title->textInteractionFlags() & Qt::TextSelectableByMouse);

    const MarkdownLabel* markers = labelWith(&article, "look for the <<<<<<<, ======= and >>>>>>> markers");
    ASSERT_NE(markers, nullptr);
    // The search above ran on decoded text, this one on the raw HTML. Unescaped, the marker's
    // signs could be read as the start of a tag.
    EXPECT_TRUE(markers->text().contains("&lt;&lt;&lt;&lt;&lt;&lt;&lt;</code>"));
    const MarkdownLabel* banner = labelWith(&article, "click Continue in the banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().contains("<b>Continue</b>"));
    // Asterisks left in the visible text would mean that bold markdown was not turned into tags.
    for (const MarkdownLabel* label : article.findChildren<MarkdownLabel*>()) {
        EXPECT_FALSE(plainText(label).contains("**")) << plainText(label).toStdString();
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Emphasis, and steps numbered from 1 in every list.
    HelpArticleView committing(T::Committing, {});
    const MarkdownLabel* tip = labelWith(&committing, "say why you made the change");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->text().contains("<i>why</i>"));
    QStringList steps;
    for (const QWidget* widget : committing.findChildren<QWidget*>())
        if (widget->accessibleName().startsWith("Step "))
            steps << widget->accessibleName();
    EXPECT_EQ(steps, QStringList({"Step 1", "Step 2", "Step 3", "Step 4"}));
}

TEST(HelpViewTest, ARelatedTopicLinkOpensItsTopicAtTheTop) {
    AppState state;
    state.setHelpTopic(T::Conflicts);
    HelpView view(&state);
    // Small enough for the article to overflow. The scroll range is known only after the layout,
    // hence the show and the event processing before it is read.
    view.resize(700, 440);
    view.show();
    QApplication::processEvents();
    HelpArticleView* old = view.articleView();
    QScrollBar* bar = old->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the article is taller than the window";
    bar->setValue(bar->maximum());

    const auto links = old->relatedTopicButtons();
    QStringList titles;
    for (QAbstractButton* link : links)
        titles << link->text();
    EXPECT_EQ(titles, QStringList({"Committing Changes", "Undoing Changes", "Branches and Tags"}));
    // The click replaces the article, so `old`, `bar` and `links` may refer to deleted widgets
    // from here on. `old` is only compared.
    QTest::mouseClick(links[0], Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(state.helpTopic(), T::Committing);
    ASSERT_NE(view.articleView(), nullptr);
    EXPECT_EQ(view.articleView()->topic(), T::Committing);
    EXPECT_NE(view.articleView(), old);
    EXPECT_EQ(view.articleView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(highlighted(view), QStringList{"Committing Changes"});
}

// The manual's shortcut table shows the keys the menu actions are bound to.
TEST(HelpViewTest, ShortcutRowsShowTheKeysOfTheBoundActions) {
    MyApp app;
    int checked = 0;
    for (const HelpSection& section : sections(T::Shortcuts)) {
        // Takes the first block without a check, so each section of this topic has to begin with
        // its shortcut table.
        for (const HelpShortcut& shortcut : section.blocks[0].shortcuts) {
            if (shortcut.command.isEmpty())
                continue;
            if (shortcut.command == "commit") {
                // Bound by the commit composer, which exists only while a working copy is shown.
                EXPECT_EQ(CommitComposer::commitShortcuts().first().toString(QKeySequence::NativeText),
                          shortcut.keys);
                ++checked;
                continue;
            }
            // The command is the action's object name, so renaming either one breaks the lookup.
            auto* action = app.mainWindow()->findChild<QAction*>(shortcut.command);
            ASSERT_NE(action, nullptr) << shortcut.command.toStdString();
            QStringList bound; // every key of the action: the help has two off the Mac
            for (const QKeySequence& keys : action->shortcuts())
                bound << keys.toString(QKeySequence::NativeText);
            EXPECT_EQ(bound.join(", "), shortcut.keys) << shortcut.command.toStdString();
            EXPECT_EQ(HelpBlockView::shownKeys(shortcut), shortcut.keys);
            ++checked;
        }
    }
    // Keeps the loop from passing because it compared too little: 10 of the 12 rows counted below
    // have a command.
    EXPECT_EQ(checked, 10);

    // While a composer is shown, the commit row reads its keys from the composer's own binding.
    TempRepo repo;
    repo.commitFile("file.txt", "one\n", "First");
    CommitComposer composer(RepositoryModel::create(repo.path(), std::nullopt));
    // The row's own text is "(none)", so Ctrl+Return can only come from the composer's binding.
    EXPECT_EQ(HelpBlockView::shownKeys({"(none)", "Commit", "commit"}),
              QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));

    // Keys come from the binding itself, so a changed binding changes the manual.
    app.mainWindow()->findChild<QAction*>("fetch")->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    HelpArticleView article(T::Shortcuts, {});
    QStringList keys;
    for (const QLabel* label : article.findChildren<QLabel*>("helpShortcutKeys"))
        keys << label->text();
    EXPECT_EQ(keys.size(), 12);
    EXPECT_TRUE(
        keys.contains(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(keys.contains("Double-click"));

    // Within a table the keys line up on their trailing edges and the actions start at one edge.
    article.resize(700, 900);
    article.show();
    QApplication::processEvents();
    const auto keyLabels = article.findChildren<QLabel*>("helpShortcutKeys");
    const auto actionLabels = article.findChildren<QLabel*>("helpShortcutAction");
    ASSERT_EQ(actionLabels.size(), 12);
    // Compares rows 1 to 6 with row 0, all in the first table. The other five labels are left out,
    // as edges need to agree only within a table.
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(keyLabels[i]->geometry().right(), keyLabels[0]->geometry().right());
        EXPECT_EQ(actionLabels[i]->geometry().left(), actionLabels[0]->geometry().left());
    }
    // Rows of different widths show that the right edges agree by alignment and not because the
    // labels are equally wide.
    EXPECT_LT(keyLabels[0]->width(), keyLabels[2]->width()) << "Ctrl+O is narrower than Ctrl+Shift+F";
}
