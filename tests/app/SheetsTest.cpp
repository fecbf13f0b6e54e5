/*
 * Opens the window's sheets for new branches, tags, stashes and pull requests on scratch
 * repositories and uses them as a user would, by typing, pressing keys and clicking. A sheet is
 * built from a RepositorySheet request and a loaded model. Accepting it closes it at once, while
 * the git work follows in the background, so tests wait for the resulting ref before they look at
 * the repository. The pull request sheet also loads its defaults after it is shown, and what it
 * offers is checked only once they have arrived.
 */
#include "app/Sheets.h"

#include "AppTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace apptest;

namespace {

// Shows the sheet for the request the way the window does; the caller owns it.
template<typename Sheet>
std::unique_ptr<Sheet> present(const RepositorySheet& request, std::shared_ptr<RepositoryModel> model) {
    // The sheet is made without a parent, so the returned pointer is its sole owner. If the
    // request produces another kind of sheet, the cast gives null and so does this function.
    std::unique_ptr<Sheet> sheet(
        qobject_cast<Sheet*>(makeRepositorySheet(request, std::move(model), nullptr)));
    // An ASSERT macro can only be used in a function returning void, so the null case is handled
    // separately below.
    EXPECT_NE(sheet, nullptr);
    if (sheet) {
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        sheet->show();
    }
    return sheet;
}

QStringList items(const QComboBox* box) {
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

} // namespace

// Names are judged after trimming, so blanks alone count as empty. Git reserves the ending
// ".lock", while "topic.locked" merely contains it and is accepted.
TEST(Sheets, RefNameRule) {
    const std::pair<QString, bool> cases[] = {
        {"", false},           {"   ", false},         {"\n\t", false}, {"feature/my-change", true},
        {"v1.0.0", true},      {"  topic \n", true}, // trimmed first
        {"my branch", false},  {"a..b", false},        {"-x", false},   {"feature/", false},
        {"topic.lock", false}, {"topic.locked", true},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(isValidRefName(name), valid) << name.toStdString();
}

TEST(Sheets, NewBranchShowsItsBaseAndCreatesFromTheFullStartPoint) {
    TempRepo repo;
    commitOnce(repo);
    const QString hash = repo.head();
    auto model = loadedModel(repo);

    // A hash is cut to eight characters, the refs/remotes/ prefix is dropped, and without a start
    // point the current branch is named. The repository has no origin/dev, so the label is derived
    // from the text alone.
    struct Case {
        std::optional<QString> startPoint;
        QString basedOn;
    } cases[] = {{hash, hash.left(8)},
                 {"origin/dev", "origin/dev"},
                 {"refs/remotes/origin/dev", "origin/dev"},
                 {std::nullopt, "main"}};
    for (const Case& c : cases) {
        auto sheet = present<NewBranchSheet>(RepositorySheet::newBranch(c.startPoint), model);
        EXPECT_EQ(sheet->basedOnLabel()->text(), c.basedOn);
        EXPECT_EQ(sheet->basedOnLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(sheet->checkoutToggle()->isChecked());
    }

    // Return does nothing while the name is invalid; Escape closes without touching the model.
    auto sheet = present<NewBranchSheet>(RepositorySheet::newBranch(hash), model);
    // The name is still empty here. The next steps repeat the check with a name that has a blank
    // inside.
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    sheet->nameField()->setText("bad name");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);

    // A valid name with blanks around it: Return closes the sheet, then the branch is made.
    repo.commitFile("file.txt", "later\n", "Later");
    // The commit above moved main past the requested hash. A branch started from HEAD instead of
    // the start point would now have a different hash and fail the comparison below.
    sheet = present<NewBranchSheet>(RepositorySheet::newBranch(hash), model);
    sheet->nameField()->setText("  topic ");
    // With the checkout switched off, main must still be the current branch at the end.
    sheet->checkoutToggle()->setChecked(false);
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    ASSERT_TRUE(waitUntil([&] { return hasRef(repo, "refs/heads/topic"); }));
    EXPECT_EQ(repo.git({"rev-parse", "topic"}).trimmed(), hash);
    EXPECT_EQ(repo.git({"branch", "--show-current"}).trimmed(), "main");
}

TEST(Sheets, NewBranchOnADetachedHeadIsBasedOnHEAD) {
    TempRepo repo;
    commitOnce(repo);
    repo.git({"checkout", "-q", "--detach"});
    auto sheet = present<NewBranchSheet>(RepositorySheet::newBranch(), loadedModel(repo));
    // There is no branch name to show on a detached HEAD.
    EXPECT_EQ(sheet->basedOnLabel()->text(), "HEAD");
}

TEST(Sheets, NewTagShowsTheShortTargetAndTagsTheFullOne) {
    TempRepo repo;
    commitOnce(repo);
    const QString hash = repo.head();
    auto model = loadedModel(repo);
    auto sheet = present<NewTagSheet>(RepositorySheet::newTag(hash), model);
    EXPECT_EQ(sheet->commitLabel()->text(), hash.left(8));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    // The line break at the end must not become part of the tag name.
    sheet->nameField()->setText("v1.0.0\n");
    sheet->messageField()->setPlainText("Release\n\nNotes");
    sheet->actionButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return hasRef(repo, "refs/tags/v1.0.0"); }));
    // An annotated tag is an object with a hash of its own. The ^{commit} suffix follows it to the
    // commit, without which the comparison would fail.
    EXPECT_EQ(repo.git({"rev-parse", "v1.0.0^{commit}"}).trimmed(), hash);
    EXPECT_EQ(repo.git({"cat-file", "-t", "v1.0.0"}).trimmed(), "tag"); // annotated: it had a message
}

TEST(Sheets, StashNeedsNoMessageAndIncludesUntrackedFilesAtFirst) {
    TempRepo repo;
    commitOnce(repo);
    // The untracked file is the only change. If the stash left it out, there would be nothing to
    // store and refs/stash would not appear.
    repo.write("new.txt", "untracked\n");
    auto model = loadedModel(repo);
    auto sheet = present<StashSheet>(RepositorySheet::stash(), model);
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    EXPECT_TRUE(sheet->includeUntrackedToggle()->isChecked());
    EXPECT_EQ(sheet->messageField()->placeholderText(), "Optional");
    QTest::keyClick(sheet->messageField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    // The untracked file went into the stash.
    EXPECT_TRUE(
        waitUntil([&] { return hasRef(repo, "refs/stash") && !QFile::exists(repo.filePath("new.txt")); }));
}

TEST(Sheets, CreatePullRequestDefaultsAndValidation) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    commitOnce(repo, "First subject");
    publish(repo, remote);
    repo.git({"branch", "dev"});
    // Gives the remote a second branch, so there is a base to choose other than the current one.
    repo.git({"push", "-q", "origin", "dev"});
    auto model = loadedModel(repo);

    // On main, whose default base is main: main is put back in front, equal to the branch itself.
    auto sheet = present<CreatePullRequestSheet>(RepositorySheet::createPullRequest(), model);
    // Until the defaults arrive there is no base to choose, which also keeps the action disabled.
    EXPECT_EQ(sheet->basePicker()->count(), 0);
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return sheet->hasLoadedDefaults(); }));
    EXPECT_EQ(items(sheet->basePicker()), QStringList({"main", "dev"}));
    EXPECT_EQ(sheet->basePicker()->currentText(), "main");
    EXPECT_EQ(sheet->titleField()->text(), "First subject");
    EXPECT_EQ(sheet->fromLabel()->text(), "main");
    EXPECT_FALSE(sheet->pushNote()->isVisibleTo(sheet.get())); // in step with origin/main
    // Base and source are both main, so there is nothing to request. Choosing dev as the base is
    // enough to enable the action, until the title becomes blank.
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    sheet->basePicker()->setCurrentText("dev");
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    sheet->titleField()->setText("   ");
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    QTest::keyClick(sheet->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());

    // A title typed before the defaults arrive stays; a branch ahead of its upstream gets the note.
    repo.commitFile("file.txt", "ahead\n", "Ahead");
    // Tells the model that main is now one commit ahead of origin/main, which is what the note
    // depends on.
    await(model->loadRefs());
    sheet = present<CreatePullRequestSheet>(RepositorySheet::createPullRequest(), model);
    // Set before the event loop runs again, so the defaults find a title already in place and must
    // leave it alone.
    sheet->titleField()->setText("Mine");
    ASSERT_TRUE(waitUntil([&] { return sheet->hasLoadedDefaults(); }));
    EXPECT_EQ(sheet->titleField()->text(), "Mine");
    EXPECT_TRUE(sheet->pushNote()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->pushNote()->text(), "“main” will be pushed first.");
}

TEST(Sheets, CreatePullRequestWithoutRemoteBranchesOffersTheLocalOnes) {
    TempRepo repo;
    commitOnce(repo);
    repo.git({"branch", "feature"});
    repo.git({"branch", "topic"});
    repo.git({"switch", "-q", "feature"});
    auto model = loadedModel(repo);
    auto sheet = present<CreatePullRequestSheet>(RepositorySheet::createPullRequest(), model);
    ASSERT_TRUE(waitUntil([&] { return sheet->hasLoadedDefaults(); }));
    // The current branch, feature, is left out, since it would be both source and base.
    EXPECT_EQ(items(sheet->basePicker()), QStringList({"main", "topic"}));
    EXPECT_TRUE(sheet->pushNote()->isVisibleTo(sheet.get())); // no upstream
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
}

TEST(Sheets, ClosingThePullRequestSheetEarlyDropsItsDefaults) {
    TempRepo repo;
    commitOnce(repo);
    auto model = loadedModel(repo);
    // A plain pointer is used because the test deletes the sheet itself, in the middle of its
    // loading.
    auto* sheet = qobject_cast<CreatePullRequestSheet*>(
        makeRepositorySheet(RepositorySheet::createPullRequest(), model, nullptr));
    ASSERT_NE(sheet, nullptr);
    sheet->show(); // starts loading
    delete sheet;
    spinFor(300); // the load resumes and finds the sheet gone
    // Getting this far without a crash is the whole check.
    SUCCEED();
}

TEST(Sheets, ALongBranchNameWrapsInsideTheFixedWidth) {
    TempRepo repo;
    commitOnce(repo);
    // The name is 128 characters long and has no blanks, so it can only fit by being broken inside
    // a word.
    const QString name = "feature/" + QString(120, 'x');
    repo.git({"switch", "-q", "-c", name});
    auto model = loadedModel(repo);
    auto sheet = present<CreatePullRequestSheet>(RepositorySheet::createPullRequest(), model);
    ASSERT_TRUE(waitUntil([&] { return sheet->hasLoadedDefaults(); }));
    // Lets the layout settle, so that the widths and heights read below are final.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->width(), 460);
    for (QLabel* label : {sheet->fromLabel(), sheet->pushNote()}) {
        EXPECT_TRUE(label->text().contains(name));
        // A label at least two text lines high has wrapped instead of being cut off or widening
        // the sheet.
        EXPECT_GE(label->height(), 2 * label->fontMetrics().height()) << label->text().toStdString();
    }
}

TEST(Sheets, CancelAndTheActionButtonDoNotTouch) {
    TempRepo repo;
    commitOnce(repo);
    auto sheet = present<StashSheet>(RepositorySheet::stash(), loadedModel(repo));
    const QRect cancel = sheet->cancelButton()->geometry();
    const QRect action = sheet->actionButton()->geometry();
    // QRect::right() is the last column inside the rectangle, one less than left plus width. A
    // difference of 6 therefore means five free pixels: with Cancel ending at 179 and the action
    // starting at 185, columns 180 to 184 are empty.
    EXPECT_GE(action.left() - cancel.right(), 6);
}
