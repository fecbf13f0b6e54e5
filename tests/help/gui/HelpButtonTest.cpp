/*
 * Checks that a help button leads to its topic: a click stores the topic in the AppState and asks
 * for the help window. One test installs a recording WindowOpener in place of real windows; the
 * last two run against a MyApp and look at the window that results.
 */
#include "help/gui/HelpButton.h"

#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "help/gui/HelpView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/WindowOpener.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "views/OperationBanner.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// A closed window that still exists is hidden and so is not counted.
int openHelpViews() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<HelpView*>(widget) && widget->isVisible();
    return count;
}
} // namespace

TEST(HelpButtonTest, ShowsTheStandardHelpButtonNamingItsTopic) {
    AppState state;
    HelpButton button(HelpTopic::Conflicts, &state);
    EXPECT_EQ(button.toolTip(), "Help: Resolving Conflicts");
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_FALSE(button.icon().isNull());
}

TEST(HelpButtonTest, TheSelectedTopicIsNotWrittenAgainAndTheWindowStillOpens) {
    AppState state;
    state.setHelpTopic(HelpTopic::Conflicts);
    QStringList opened;
    WindowOpener::install([&](const QString& id) { opened << id; });
    // The spy starts after the first setHelpTopic, so the one change expected is the second
    // button's. The first button finds its topic already selected, yet both ask for the window.
    QSignalSpy changes(&state, &AppState::helpTopicChanged);
    HelpButton(HelpTopic::Conflicts, &state).click();
    HelpButton(HelpTopic::GitHubAccount, &state).click();
    // The lambda refers to the local list, so it has to be removed before that list goes away.
    WindowOpener::install(nullptr);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state.helpTopic(), HelpTopic::GitHubAccount);
    EXPECT_EQ(opened, QStringList({"help", "help"}));
}

TEST(HelpButtonTest, AnOpenHelpWindowSwitchesTopicAndNoSecondOneOpens) {
    MyApp app;
    AppState* state = app.appState();
    app.showHelp(HelpTopic::Branches);
    QWidget* window = app.helpWindow();
    ASSERT_NE(window, nullptr);
    app.mainWindow()->show();
    app.mainWindow()->activateWindow();

    HelpButton button(HelpTopic::Troubleshooting, state);
    button.click();
    EXPECT_EQ(state->helpTopic(), HelpTopic::Troubleshooting);
    EXPECT_EQ(app.helpWindow(), window);
    EXPECT_EQ(openHelpViews(), 1);
    EXPECT_TRUE(window->isVisible());

    window->close(); // the next opener makes a new window with an empty search, on the same topic
    QApplication::processEvents();
    button.click();
    // The window is asked for anew, because the earlier pointer belongs to the closed one.
    ASSERT_NE(app.helpWindow(), nullptr);
    EXPECT_EQ(openHelpViews(), 1);
    EXPECT_EQ(state->helpTopic(), HelpTopic::Troubleshooting);
}

// The banner of an operation in progress is handed no AppState; its button uses the application's.
TEST(HelpButtonTest, TheOperationBannerOpensTheConflictsTopic) {
    MyApp app;
    TempRepo repo;
    repo.commitFile("file.txt", "one\n", "First");
    OperationBanner banner(RepositoryModel::create(repo.path(), std::nullopt));
    auto* button = banner.findChild<HelpButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->topic(), HelpTopic::Conflicts);
    EXPECT_EQ(button->toolTip(), "Help: Resolving Conflicts");
    // Disabling a widget disables its children as well, so the help button has to sit outside
    // actions() to stay usable.
    banner.actions()->setEnabled(false); // as while an operation shows progress
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(app.appState()->helpTopic(), HelpTopic::Conflicts);
    ASSERT_NE(app.helpWindow(), nullptr);
    EXPECT_TRUE(app.helpWindow()->isVisible());
}
