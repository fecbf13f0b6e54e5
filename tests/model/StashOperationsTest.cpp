/*
 * Checks creating, applying, popping and dropping stashes on a real repository, by the commands
 * run, the stashes left in Git and the list held by the model. The recorded commands and activity
 * texts come from the fixture's base class. A central rule is that a stash is identified by its
 * hash: selectors such as stash@{0} shift whenever a stash is added or removed, so the model has
 * to look up the current one before it acts. Tests provoke this by using Git directly between a
 * load and an operation.
 */
#include "OperationFixture.h"

#include <QFile>

namespace {

const QString stashGone = QStringLiteral("The stash no longer exists. Nothing was done.");

class StashOperationsTest : public OperationFixture {
protected:
    void SetUp() override {
        // Git cannot stash before the first commit, and a.txt must be tracked for its changes to
        // be saved without the untracked option.
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        model = makeModel();
    }

    // Stashes a change of a.txt from outside the model.
    void stashOutside(const QByteArray& contents, const QString& message) const {
        // The contents must differ from the committed "a\n", or there is nothing to stash. The
        // model is not told, so its list is out of date afterwards.
        repo.write(QStringLiteral("a.txt"), contents);
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  message});
    }

    QStringList stashMessages() const {
        // Gives subjects such as "On main: older", newest first. Skipping empty parts makes no
        // output an empty list instead of a list with one empty string.
        return repo.git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%s")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::shared_ptr<RepositoryModel> model;
};

TEST_F(StashOperationsTest, CreateStashBuildsItsArguments) {
    // A message is trimmed, and one that is empty after that adds no -m, so Git picks its own
    // subject. "-x" stays a message because it follows -m as its value.
    const struct {
        QString message;
        bool untracked;
        QStringList arguments;
    } cases[] = {
        {QString(), false, {QStringLiteral("stash"), QStringLiteral("push")}},
        {QStringLiteral(" \n \n"),
         true,
         {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked")}},
        {QStringLiteral("  work in progress \n"),
         false,
         {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"),
          QStringLiteral("work in progress")}},
        {QStringLiteral("-x"),
         true,
         {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked"),
          QStringLiteral("-m"), QStringLiteral("-x")}},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Stashing puts a.txt back to the committed state, so each round writes its number, 1 to
        // 4, to have a change again.
        repo.write(QStringLiteral("a.txt"), QByteArray::number(++round) + "\n");
        repo.write(QStringLiteral("new.txt"), "untracked\n");
        trace.clear();
        await(model->createStash(c.message, c.untracked));
        EXPECT_TRUE(ran(c.arguments)) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
        // The file leaves the work tree only when untracked files are stashed too.
        EXPECT_EQ(QFile::exists(repo.filePath(QStringLiteral("new.txt"))), !c.untracked);
        repo.remove(QStringLiteral("new.txt"));
    }
    // Newest first, so these are the last two rounds. The two before had no message to check.
    EXPECT_EQ(stashMessages().mid(0, 2),
              (QStringList{QStringLiteral("On main: -x"), QStringLiteral("On main: work in progress")}));
    EXPECT_EQ(model->stashes().size(), 4);
    EXPECT_EQ(activities, QStringList(4, QStringLiteral("Stashing…")));
}

TEST_F(StashOperationsTest, AStashThatSavesNothingIsReported) {
    // git stash push succeeds without saving anything when only untracked files are left out.
    repo.write(QStringLiteral("new.txt"), "untracked\n");
    // a.txt is unchanged here. Git exits with success, so the exit status alone cannot reveal that
    // nothing was saved.
    await(model->createStash(QString(), false));
    ASSERT_TRUE(model->operationError());
    EXPECT_EQ(
        *model->operationError(),
        QStringLiteral("No local changes to save. Untracked files are stashed only with “Include untracked "
                       "files”."));
    EXPECT_TRUE(stashMessages().isEmpty());
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("new.txt"))));

    // Cleared, so the next check can only see an error of the second attempt.
    model->setOperationError(std::nullopt);
    await(model->createStash(QString(), true));
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(stashMessages().size(), 1);
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("new.txt"))));
}

TEST_F(StashOperationsTest, PopRemovesTheStashAndApplyKeepsIt) {
    stashOutside("older\n", QStringLiteral("older"));
    stashOutside("newer\n", QStringLiteral("newer"));
    loadAll(*model);
    ASSERT_EQ(model->stashes().size(), 2);
    // Copies, because each operation below reloads the list they come from.
    const Stash newer = model->stashes().at(0), older = model->stashes().at(1);
    ASSERT_EQ(model->selectedStashHash(), newer.hash);

    await(model->applyStash(newer, true));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("pop"), QStringLiteral("stash@{0}")}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    ASSERT_EQ(model->stashes().size(), 1);
    EXPECT_EQ(model->stashes().at(0).hash, older.hash);
    // The popped stash was the selected one, so the selection moves on to the one that is left.
    EXPECT_EQ(model->selectedStashHash(), older.hash);

    // The pop left its change in a.txt, and Git refuses to apply a stash over local changes to the
    // same file.
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
    await(model->applyStash(model->stashes().at(0), false));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("stash@{0}")}));
    EXPECT_EQ(model->stashes().size(), 1);
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Popping stash…"), QStringLiteral("Applying stash…")}));

    await(model->dropStash(model->stashes().at(0)));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("stash@{0}")}));
    EXPECT_TRUE(model->stashes().isEmpty());
    // With the last stash gone there is nothing to select.
    EXPECT_FALSE(model->selectedStashHash());
    EXPECT_EQ(activities.last(), QStringLiteral("Deleting stash…"));
}

TEST_F(StashOperationsTest, AStashIsFoundByItsHashWhateverItsSelectorIsNow) {
    stashOutside("kept\n", QStringLiteral("kept"));
    loadAll(*model);
    const Stash listed = model->stashes().at(0); // stash@{0} when loaded

    // Another program pushes a stash: stash@{0} now names that one, the listed one is stash@{1}.
    stashOutside("pushed meanwhile\n", QStringLiteral("pushed meanwhile"));
    await(model->applyStash(listed, false));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("stash@{1}")}));
    QFile applied(repo.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(applied.open(QIODevice::ReadOnly));
    // The contents confirm it: using the selector from loading time would have brought in "pushed
    // meanwhile".
    EXPECT_EQ(applied.readAll(), "kept\n");
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});

    // The stale record still pops and drops the stash it was loaded for.
    stashOutside("pushed later\n", QStringLiteral("pushed later"));
    // Two stashes lie on top by now, "pushed later" at 0 and "pushed meanwhile" at 1, so the
    // listed one has moved to stash@{2}.
    await(model->dropStash(listed));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("stash@{2}")}));
    EXPECT_EQ(stashMessages(), (QStringList{QStringLiteral("On main: pushed later"),
                                            QStringLiteral("On main: pushed meanwhile")}));
    // The drop reloaded the list, so this record was loaded as stash@{1}. The push on the next
    // line moves it to stash@{2}.
    const Stash meanwhile = model->stashes().at(1);
    stashOutside("pushed last\n", QStringLiteral("pushed last"));
    await(model->applyStash(meanwhile, true));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("pop"), QStringLiteral("stash@{2}")}));
    EXPECT_EQ(stashMessages(),
              (QStringList{QStringLiteral("On main: pushed last"), QStringLiteral("On main: pushed later")}));

    // Dropped by another program: nothing is left to act on, and nothing else is touched.
    const Stash last = model->stashes().at(0);
    // Without an argument Git drops stash@{0}, which is the one just copied.
    repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q")});
    trace.clear();
    await(model->dropStash(last));
    EXPECT_EQ(model->operationError(), stashGone);
    model->setOperationError(std::nullopt);
    await(model->applyStash(last, true));
    EXPECT_EQ(model->operationError(), stashGone);
    // Both attempts may look for the hash but must not go further, so list is the only stash
    // command allowed. value() gives an empty string when there is no second word, which then
    // fails the check.
    for (const QStringList& command : commandsNamed(QStringLiteral("stash")))
        EXPECT_EQ(command.value(1), QStringLiteral("list")) << command.join(' ').toStdString();
    EXPECT_EQ(stashMessages(), QStringList{QStringLiteral("On main: pushed later")});
    // The list held two stashes before, so the refused operations reloaded it as well.
    EXPECT_EQ(model->stashes().size(), 1); // reloaded
}

} // namespace
