/*
 * Exercises EmptyStateView through the real child widgets it builds. One test finds its labels by
 * their text to check format and visibility, the other adds buttons, clicks one and clears them.
 */
#include "platform/gui/EmptyStateView.h"

#include "platform/gui/SymbolIcons.h"
#include "support/GTestQt.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Compares the whole text, not a part of it, and gives nullptr when no descendant label matches.
QLabel* labelShowing(const QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}
} // namespace

TEST(EmptyStateViewTest, ShowsMessagesAsPlainTextAndHidesAnEmptyDescription) {
    installIconTheme();
    // An error text from git may hold anything, markup included.
    EmptyStateView view("clock", "No History", "fatal: bad revision '<b>HEAD</b>'");
    view.resize(400, 300);
    // isVisible() is true only once the ancestors are shown too. Without this call the check after
    // setDescription("") would pass whether or not the label was hidden.
    view.show();
    QLabel* description = labelShowing(view, "fatal: bad revision '<b>HEAD</b>'");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->textFormat(), Qt::PlainText);
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(labelShowing(view, "No History")->textFormat(), Qt::PlainText);

    view.setDescription("");
    EXPECT_FALSE(description->isVisible());
}

TEST(EmptyStateViewTest, ActionsAreButtonsInOrderThatCanBeCleared) {
    EmptyStateView view("tray", "No Stashes");
    view.show();
    QPushButton* stash = view.addAction("Stash Changes…", EmptyStateView::ActionStyle::Prominent);
    view.addAction("Getting Started", EmptyStateView::ActionStyle::Link);
    // An assertion rather than an expectation, since the next line indexes the list.
    ASSERT_EQ(view.actions().size(), 2);
    EXPECT_EQ(view.actions()[0]->text(), "Stash Changes…");
    EXPECT_TRUE(stash->isVisible());

    QSignalSpy clicked(stash, &QPushButton::clicked);
    QTest::mouseClick(stash, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    view.clearActions();
    EXPECT_TRUE(view.actions().isEmpty());
}
