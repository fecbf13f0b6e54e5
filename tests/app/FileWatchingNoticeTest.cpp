/*
 * Starts a model's file watching under an artificially low limit and follows the notice from the
 * model to the alert in the RepositoryView and back: dismissing the alert must clear the notice in
 * the model. A file written afterwards shows that changes still reach the working copy and bring
 * up no second alert.
 */
#include "AppTestSupport.h"
#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "platform/FileEventStream.h"
#include "support/Await.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace apptest;

TEST(RepositoryWindow, TheWatchLimitIsShownOnceAndTheWindowKeepsWorking) {
    TempRepo repo;
    commitOnce(repo);
    AppState appState(std::nullopt);
    const auto model = loadedModel(repo);
    RepositoryView view(&appState, model);
    view.show();

    FileEventStream::setWatchLimitForTesting(1); // the work tree's root alone
    await(model->startWatching());
    // The limit is set through a static function and so is not tied to this model; it is put back
    // before an assertion can end the test early.
    FileEventStream::setWatchLimitForTesting(-1);
    ASSERT_TRUE(waitUntil([&] { return view.fileWatchingNoticeAlert() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(view.fileWatchingNoticeAlert());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Some Folders Aren’t Watched"));
    EXPECT_EQ(box->informativeText(), RepositoryModel::watchLimitMessage);
    clickButton(box, QStringLiteral("OK"));
    EXPECT_FALSE(model->fileWatchingNotice().has_value());
    EXPECT_EQ(view.fileWatchingNoticeAlert(), nullptr);

    // Further folders beyond the limit are not announced again.
    repo.write(QStringLiteral("new/folder/file.txt"), "x");
    // Waiting for the file means the next check runs after the model has reacted. The prefix
    // matches whether the untracked folder is listed as "new/" or by the file's full path.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(
            model->workingCopy().cbegin(), model->workingCopy().cend(),
            [](const WorkingCopyItem& item) { return item.path.startsWith(QStringLiteral("new/")); });
    }));
    EXPECT_EQ(view.fileWatchingNoticeAlert(), nullptr);
}
