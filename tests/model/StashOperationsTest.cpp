#include "OperationFixture.h"

#include <QFile>

namespace {

const QString stashListChanged = QStringLiteral(
    "The stash list changed since it was loaded. Nothing was done; check the stashes and try again.");

class StashOperationsTest : public OperationFixture {
protected:
    void SetUp() override {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        model = makeModel();
    }

    // Stashes a change of a.txt from outside the model.
    void stashOutside(const QByteArray& contents, const QString& message) const {
        repo.write(QStringLiteral("a.txt"), contents);
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  message});
    }

    QStringList stashMessages() const {
        return repo.git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%s")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::shared_ptr<RepositoryModel> model;
};

TEST_F(StashOperationsTest, CreateStashBuildsItsArguments) {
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
        repo.write(QStringLiteral("a.txt"), QByteArray::number(++round) + "\n");
        repo.write(QStringLiteral("new.txt"), "untracked\n");
        trace.clear();
        await(model->createStash(c.message, c.untracked));
        EXPECT_TRUE(ran(c.arguments)) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
        EXPECT_EQ(QFile::exists(repo.filePath(QStringLiteral("new.txt"))), !c.untracked);
        repo.remove(QStringLiteral("new.txt"));
    }
    EXPECT_EQ(stashMessages().mid(0, 2),
              (QStringList{QStringLiteral("On main: -x"), QStringLiteral("On main: work in progress")}));
    EXPECT_EQ(model->stashes().size(), 4);
    EXPECT_EQ(activities, QStringList(4, QStringLiteral("Stashing…")));
}

TEST_F(StashOperationsTest, PopRemovesTheStashAndApplyKeepsIt) {
    stashOutside("older\n", QStringLiteral("older"));
    stashOutside("newer\n", QStringLiteral("newer"));
    loadAll(*model);
    ASSERT_EQ(model->stashes().size(), 2);
    const Stash newer = model->stashes().at(0), older = model->stashes().at(1);
    ASSERT_EQ(model->selectedStashHash(), newer.hash);

    await(model->applyStash(newer, true));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("pop"), QStringLiteral("stash@{0}")}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    ASSERT_EQ(model->stashes().size(), 1);
    EXPECT_EQ(model->stashes().at(0).hash, older.hash);
    EXPECT_EQ(model->selectedStashHash(), older.hash);

    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
    await(model->applyStash(model->stashes().at(0), false));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("stash@{0}")}));
    EXPECT_EQ(model->stashes().size(), 1);
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Popping stash…"), QStringLiteral("Applying stash…")}));

    await(model->dropStash(model->stashes().at(0)));
    EXPECT_TRUE(ran({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("stash@{0}")}));
    EXPECT_TRUE(model->stashes().isEmpty());
    EXPECT_FALSE(model->selectedStashHash());
    EXPECT_EQ(activities.last(), QStringLiteral("Deleting stash…"));
}

TEST_F(StashOperationsTest, AStaleSelectorNeverActsOnAnotherStash) {
    stashOutside("kept\n", QStringLiteral("kept"));
    loadAll(*model);
    const Stash listed = model->stashes().at(0); // stash@{0} when loaded

    // Another program pushes a stash: stash@{0} now names that one.
    stashOutside("pushed meanwhile\n", QStringLiteral("pushed meanwhile"));
    for (const bool pop : {false, true}) {
        await(model->applyStash(listed, pop));
        EXPECT_EQ(model->operationError(), stashListChanged);
        model->setOperationError(std::nullopt);
    }
    await(model->dropStash(listed));
    EXPECT_EQ(model->operationError(), stashListChanged);
    for (const QStringList& command : commandsNamed(QStringLiteral("stash")))
        EXPECT_TRUE(command.value(1) == QStringLiteral("list") || command.value(1) == QStringLiteral("push"))
            << command.join(' ').toStdString();
    EXPECT_EQ(stashMessages(),
              (QStringList{QStringLiteral("On main: pushed meanwhile"), QStringLiteral("On main: kept")}));
    EXPECT_EQ(model->stashes().size(), 2); // reloaded

    // Dropped by another program: nothing left to name.
    repo.git({QStringLiteral("stash"), QStringLiteral("clear")});
    model->setOperationError(std::nullopt);
    await(model->dropStash(listed));
    EXPECT_EQ(model->operationError(), stashListChanged);
    EXPECT_TRUE(model->stashes().isEmpty());
}

} // namespace
