/*
 * Checks the context menu of a sidebar ref: the entries for each kind of row, how they follow the
 * model, and what triggering them does. The tests of the entries feed the model hand-made refs,
 * while those that run operations load it from a real repository. Entries act through the model:
 * sheet entries set the active sheet, a checkout starts git, and a delete entry only places a
 * pending confirmation. Nothing is deleted until that confirmation's action() is run.
 */
#include "views/RefContextMenu.h"

#include "app/AppTestSupport.h"

#include <QAction>

using namespace apptest;

namespace {

// Stands for a menu separator in the lists compared with menuEntries().
const QString separator = QStringLiteral("---");

// The parse result is dereferenced unchecked, so the name must be a full one such as
// "refs/heads/main", not just "main".
SidebarRef sidebarRef(const QString& fullName, bool isCurrent = false) {
    SidebarRef ref;
    ref.ref = *GitRef::fromFullName(fullName);
    ref.isCurrent = isCurrent;
    return ref;
}

} // namespace

TEST(RefContextMenu, EntriesPerKindOfRow) {
    TempRepo repo;
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    const SidebarRef main = sidebarRef("refs/heads/main", true);
    const SidebarRef feature = sidebarRef("refs/heads/feature");
    // The lists show the rules by example. The current branch cannot be checked out, merged or
    // rebased onto itself, so its menu opens with the separator. A tag has no rebase entry, and a
    // ref that is neither branch nor tag has no delete entry. On a detached head there is no
    // branch to merge into or rebase, so both entries go.
    struct Case {
        const char* name;
        bool detached;
        SidebarRef item;
        QStringList entries;
    } cases[] = {
        {"current branch",
         false,
         main,
         {separator, "New Branch from “main”…", "Push", "Create Pull Request…"}},
        {"other branch",
         false,
         feature,
         {"Check Out “feature”", "Merge “feature” into “main”", "Rebase “main” onto “feature”", separator,
          "New Branch from “feature”…", separator, "Delete “feature”…"}},
        {"tag",
         false,
         sidebarRef("refs/tags/v1.0"),
         {"Check Out “v1.0”", "Merge “v1.0” into “main”", separator, "New Branch from “v1.0”…", "Push Tag",
          separator, "Delete Tag “v1.0”…"}},
        {"remote branch",
         false,
         sidebarRef("refs/remotes/origin/feature/x"),
         {"Check Out “origin/feature/x”", "Merge “origin/feature/x” into “main”",
          "Rebase “main” onto “origin/feature/x”", separator, "New Branch from “origin/feature/x”…",
          separator, "Delete “origin/feature/x” from Remote…"}},
        {"other ref",
         false,
         sidebarRef("refs/notes/commits"),
         {"Check Out “notes/commits”", "Merge “notes/commits” into “main”",
          "Rebase “main” onto “notes/commits”", separator, "New Branch from “notes/commits”…"}},
        {"branch on a detached head",
         true,
         feature,
         {"Check Out “feature”", separator, "New Branch from “feature”…", separator, "Delete “feature”…"}},
        {"tag on a detached head",
         true,
         sidebarRef("refs/tags/v1.0"),
         {"Check Out “v1.0”", separator, "New Branch from “v1.0”…", "Push Tag", separator,
          "Delete Tag “v1.0”…"}},
    };
    for (const Case& c : cases) {
        // A detached head is expressed by no local branch being current; main itself stays in the
        // list.
        SidebarRef detachedMain = main;
        detachedMain.isCurrent = false;
        model->setLocalBranches({c.detached ? detachedMain : main, feature});
        RefContextMenu menu(model, c.item);
        EXPECT_EQ(menuEntries(menu), c.entries) << c.name;
        for (QAction* action : menu.actions()) {
            // Covers branch, tag and remote deletes alike, since their texts share this first
            // word. Separators have no text and must not carry the mark.
            const bool destructive = action->text().startsWith("Delete");
            EXPECT_EQ(action->property("destructive").toBool(), destructive) << action->text().toStdString();
        }
    }
}

TEST(RefContextMenu, FollowsTheCurrentBranchAndStaysEnabledWhileBusy) {
    TempRepo repo;
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    model->setLocalBranches({sidebarRef("refs/heads/main", true), sidebarRef("refs/heads/feature")});
    RefContextMenu menu(model, sidebarRef("refs/heads/feature"));
    EXPECT_NE(menuEntry(menu, "Check Out “feature”"), nullptr);

    // Checking out elsewhere makes the row current: the menu is rebuilt for it.
    model->setLocalBranches({sidebarRef("refs/heads/main"), sidebarRef("refs/heads/feature", true)});
    EXPECT_EQ(menuEntries(menu),
              QStringList({separator, "New Branch from “feature”…", "Push", "Create Pull Request…"}));

    model->setActivity(QStringLiteral("Fetching…"));
    // The activity set above must not grey out any entry.
    for (QAction* action : menu.actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

    // The sheet entries set the request directly, also while busy and without a GitHub CLI.
    menuEntry(menu, "Create Pull Request…")->trigger();
    ASSERT_TRUE(model->activeSheet().has_value());
    EXPECT_EQ(model->activeSheet()->kind, RepositorySheet::Kind::CreatePullRequest);

    // The pull request sheet is still set at this point, so the check below also shows that a new
    // request replaces the old one.
    RefContextMenu remote(model, sidebarRef("refs/remotes/origin/dev"));
    menuEntry(remote, "New Branch from “origin/dev”…")->trigger();
    ASSERT_TRUE(model->activeSheet().has_value());
    EXPECT_EQ(model->activeSheet()->kind, RepositorySheet::Kind::NewBranch);
    // The menu shows the short "origin/dev", but the sheet receives the full name, which cannot be
    // mistaken for a local branch called "origin/dev".
    EXPECT_EQ(model->activeSheet()->startPoint, std::optional<QString>("refs/remotes/origin/dev"));
}

TEST(RefContextMenu, AnAmpersandInANameIsNoMnemonic) {
    // Qt takes a single "&" in an action's text as the mark of a shortcut letter and shows "&&" as
    // one plain ampersand.
    EXPECT_EQ(RefContextMenu::menuText("Check Out “a&b”"), "Check Out “a&&b”");
}

TEST(RefContextMenu, OperationsStartAlsoWhileAnotherRuns) {
    TempRepo repo;
    commitOnce(repo);
    repo.git({"branch", "feature"});
    auto model = loadedModel(repo);
    model->setActivity(QStringLiteral("Fetching…")); // as if a fetch were running

    RefContextMenu menu(model, model->localBranches().first());
    // The menu above was built for the first branch. If that were main, the entry triggered below
    // would not exist, so the test stops here.
    ASSERT_EQ(model->localBranches().first().ref.name, "feature");
    menuEntry(menu, "Check Out “feature”")->trigger();
    // Asks git rather than the model, and waits because the checkout finishes only after trigger()
    // has returned.
    EXPECT_TRUE(waitUntil([&] { return repo.git({"branch", "--show-current"}).trimmed() == "feature"; }));
}

TEST(RefContextMenu, DeletesAskFirstAndTheQuestionRunsTheDelete) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo);
    publish(repo, remote);
    repo.git({"branch", "feature"});
    repo.git({"push", "-q", "origin", "feature"});
    repo.git({"tag", "v1.0"});
    auto model = loadedModel(repo);

    // The cases share one repository and run in order. The local branch is deleted first, and the
    // last case still needs origin/feature, which checks the promise in the first message that
    // remote branches aren't affected.
    struct Case {
        QString fullName;
        QString entry;
        QString title;
        QString message;
        QString actionTitle;
        // Asks git whether the ref has gone. For the remote branch it asks the bare repository,
        // since a missing tracking ref in the clone would not prove a delete on the server.
        std::function<bool()> isGone;
    } cases[] = {
        {"refs/heads/feature", "Delete “feature”…", "Delete branch “feature”?",
         "The local branch will be deleted. Commits on remote branches aren’t affected.", "Delete Branch",
         [&] { return !hasRef(repo, "refs/heads/feature"); }},
        {"refs/tags/v1.0", "Delete Tag “v1.0”…", "Delete tag “v1.0”?",
         "The local tag will be deleted. Tags already pushed to a remote aren’t affected.", "Delete Tag",
         [&] { return !hasRef(repo, "refs/tags/v1.0"); }},
        {"refs/remotes/origin/feature", "Delete “origin/feature” from Remote…",
         "Delete “origin/feature” from the remote?", "The branch will be deleted on the server for everyone.",
         "Delete Remote Branch", [&] { return !hasRef(remote, "refs/heads/feature"); }},
    };
    for (const Case& c : cases) {
        SidebarRef item;
        // Looks the ref up in all three lists and copies it, so the item does not depend on lists
        // that a later reload may replace.
        for (const auto* list : {&model->localBranches(), &model->tags(), &model->remoteBranches()})
            for (const SidebarRef& ref : *list)
                if (ref.ref.fullName == c.fullName)
                    item = ref;
        // Without a match the item would still be default-constructed, and the menu would be built
        // for no real ref.
        ASSERT_EQ(item.ref.fullName, c.fullName);
        RefContextMenu menu(model, item);
        // Clears the question left by the previous case, so the one found below must come from
        // this trigger.
        model->setPendingConfirmation(std::nullopt);
        menuEntry(menu, c.entry)->trigger();

        const auto confirmation = model->pendingConfirmation();
        ASSERT_TRUE(confirmation.has_value()) << c.entry.toStdString();
        EXPECT_EQ(confirmation->title, c.title);
        EXPECT_EQ(confirmation->message, c.message);
        EXPECT_EQ(confirmation->actionTitle, c.actionTitle);
        EXPECT_TRUE(confirmation->isDestructive);
        // A delete started too early would run in the background. The pause gives it time to show,
        // where an immediate check could pass by luck.
        spinFor(50);
        EXPECT_FALSE(c.isGone()) << "deleted before the question was answered: " << c.entry.toStdString();

        // Answers the question with yes: the action runs the delete and is awaited to its end.
        await(confirmation->action());
        EXPECT_TRUE(c.isGone()) << c.entry.toStdString();
    }
}

TEST(RefContextMenu, AQuestionOutlivingItsModelDoesNothing) {
    TempRepo repo;
    commitOnce(repo);
    repo.git({"tag", "v1.0"});
    auto model = loadedModel(repo);
    RefContextMenu::confirmDeleteTag(model, model->tags().first());
    // Copied out, because the model that holds the question is destroyed on the next line.
    const PendingConfirmation confirmation = *model->pendingConfirmation();
    model.reset(); // the question holds the model weakly
    // The action must still complete when its model is gone, or this wait would not end; the tag
    // then has to be untouched.
    await(confirmation.action());
    EXPECT_TRUE(hasRef(repo, "refs/tags/v1.0"));
}
