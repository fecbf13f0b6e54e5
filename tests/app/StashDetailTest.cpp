/*
 * Shows a RepositoryView on a real repository whose single stash is selected, then lets git push
 * or drop stashes behind its back. Each test changes the stash list with git, awaits loadStashes()
 * and checks that the header, the actions and an open delete question still mean the same stash.
 * The selection is held by hash, since a selector such as stash@{0} moves to another stash with
 * each push. Deleting goes through a confirmation dialog that has to be answered before git runs.
 */
#include "AppTestSupport.h"
#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "views/StashActions.h"
#include "views/StashDetailView.h"

#include <QFile>
#include <QLabel>
#include <QPointer>

using namespace apptest;

namespace {

// The stash detail of a repository window over a real repository whose stashes another
// program pushes and drops.
class StashDetailTest : public ::testing::Test {
protected:
    // The stash has to exist before the model is loaded, so that it is in the first list. Opening
    // the stashes page then selects it without a click, which the tests rely on.
    void SetUp() override {
        commitOnce(repo);
        stashOutside("parked\n", QStringLiteral("parked"));
        model = loadedModel(repo);
        view = std::make_unique<RepositoryView>(&appState, model);
        view->resize(1200, 700);
        view->show();
        model->setSidebarSelection(SidebarSelection::stashes());
        // Kept as a hash because the selector changes when newer stashes arrive.
        parked = model->stashes().value(0).hash;
    }

    // The file is written first, as git makes no stash when nothing has changed. Afterwards
    // file.txt is back at its committed contents and the older stashes have moved up by one.
    void stashOutside(const QByteArray& contents, const QString& message) {
        repo.write(QStringLiteral("file.txt"), contents);
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  message});
    }
    // Asks git itself and not the model, so it shows what really happened to the repository.
    QStringList stashMessages() const {
        return repo.git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%s")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A file that can't be opened reads as an empty string, so a waiting test keeps polling.
    QString workTreeFile() const {
        QFile file(repo.filePath(QStringLiteral("file.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The selector the detail header shows.
    QString header() const {
        for (QLabel* label : view->detail()->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("stash@{")))
                return label->text();
        return QStringLiteral("<none>");
    }
    StashActions* actions() const { return view->detail()->findChild<StashActions*>(); }
    QString question() const {
        auto* box = qobject_cast<QMessageBox*>(view->confirmationDialog());
        return box ? box->text() : QStringLiteral("<none>");
    }

    TempRepo repo;
    AppState appState{std::nullopt};
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<RepositoryView> view;
    QString parked;
};

TEST_F(StashDetailTest, TheDetailAndItsActionsFollowTheStashAsOthersArePushed) {
    ASSERT_EQ(header(), "stash@{0}");

    // Another program pushes a stash; the watcher's reload lists it first.
    stashOutside("newer\n", QStringLiteral("newer"));
    await(model->loadStashes());
    // The selection stayed on the parked stash, now second in the list, and did not jump to the
    // new first row.
    ASSERT_EQ(model->selectedStashHash(), parked);
    EXPECT_EQ(header(), "stash@{1}");
    ASSERT_NE(actions(), nullptr);
    EXPECT_EQ(actions()->stash().name, "stash@{1}");

    actions()->applyAction()->trigger();
    // Waits for both: the file can change before the operation has ended, and there may be no
    // activity yet at the first poll.
    EXPECT_TRUE(waitUntil([&] { return !model->activity() && workTreeFile() == "parked\n"; }));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // Takes back the applied contents, so that the rest of the test starts from a clean file.
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("file.txt")});

    actions()->deleteAction()->trigger();
    EXPECT_EQ(question(), "Delete stash@{1}?");
    // A push while the question is open: it asks again under the new selector.
    stashOutside("newest\n", QStringLiteral("newest"));
    await(model->loadStashes());
    EXPECT_EQ(question(), "Delete stash@{2}?");
    // Must delete the parked stash at its present place, 2. Acting on the selector first asked
    // about, stash@{1}, would remove "newer", which the message list below would reveal.
    clickButton(view->confirmationDialog(), QStringLiteral("Delete Stash"));
    EXPECT_TRUE(waitUntil([&] { return !model->activity() && model->stashes().size() == 2; }));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(stashMessages(), (QStringList{"On main: newest", "On main: newer"}));

    // The stash went, and the selection and the detail with it.
    EXPECT_EQ(model->selectedStashHash(), model->stashes().value(0).hash);
    EXPECT_EQ(header(), "stash@{0}");
}

TEST_F(StashDetailTest, AStashDroppedElsewhereTakesItsQuestionAlong) {
    // A QPointer, because the reload may destroy the actions together with the detail; it then
    // turns null and doesn't dangle.
    QPointer<StashActions> shown = actions();
    ASSERT_NE(shown, nullptr);
    shown->deleteAction()->trigger();
    EXPECT_EQ(question(), "Delete stash@{0}?");

    repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q")});
    await(model->loadStashes());
    EXPECT_FALSE(model->pendingConfirmation());
    EXPECT_EQ(view->confirmationDialog(), nullptr);
    // The old actions may outlive the reload for a while. If they do, none of them may still be
    // triggered for the dropped stash.
    if (shown)
        for (QAction* action : {shown->applyAction(), shown->popAction(), shown->deleteAction()})
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(model->selectedStashHash());
    EXPECT_EQ(view->detail()->findChild<StashActions*>(), nullptr);
}

TEST_F(StashDetailTest, TheDetailListsTheStashsUntrackedFiles) {
    repo.write(QStringLiteral("file.txt"), "changed\n");
    repo.write(QStringLiteral("notes.txt"), "untracked\n");
    repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u")});
    await(model->loadStashes());
    // Selected explicitly, since a new stash doesn't take the selection from the parked one.
    model->setSelectedStashHash(model->stashes().value(0).hash);
    StashDetailView* detail = nullptr;
    // The changes arrive some time after the selection, and the detail view is looked up at each
    // poll in case it has been replaced.
    ASSERT_TRUE(waitUntil([&] {
        detail = view->detail()->findChild<StashDetailView*>();
        return detail && detail->changes().size() == 2;
    }));
    EXPECT_EQ(detail->changes().at(1).path, QStringLiteral("notes.txt"));
    EXPECT_EQ(detail->changes().at(1).status, ChangeStatus::Added);
}

} // namespace
