/*
 * Runs a real git repository holding two files whose names differ only in bytes, and checks that
 * paths survive the trip from git through the model and back. Names are written, read and listed
 * here as raw bytes, outside the model, so its results are compared with an independent view. The
 * tests load rows or changes, find the wanted one by encoding its path back to bytes, pass it to
 * the model, then inspect the index or the disk. Rows are snapshots, so they are looked up again
 * after an operation moves a file to another area.
 */
#include "OperationFixture.h"
#include "platform/LosslessText.h"
#include "support/Failures.h"

#include <QProcess>
#include <cstdio>
#include <unistd.h>

namespace {

// A file named with the byte 0xff, and one whose name is what replacement decoding makes of
// it ("\uFFFD.txt"): every operation must act on exactly the one it is given.
const QByteArray oddName = "\xff.txt";
// The hex escape ends at the dot because a dot is no hex digit; a name continuing with a letter
// from a to f would be absorbed into the escape.
const QByteArray lookalikeName = "\xef\xbf\xbd.txt";

// File access by bytes: QFile would encode these names lossily.
void writeBytes(const TempRepo& repo, const QByteArray& name, const QByteArray& contents) {
    // Only the name carries raw bytes; the directory goes through UTF-8. Mode "wb" truncates, so a
    // second write to the same name replaces the contents, which is how the tests modify a
    // committed file.
    std::FILE* file = std::fopen((repo.path().toUtf8() + '/' + name).constData(), "wb");
    // A fatal assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(file, nullptr);
    std::fwrite(contents.constData(), 1, size_t(contents.size()), file);
    std::fclose(file);
}

// The marker returned for a file that cannot be opened keeps a deleted file distinct from an empty
// one, which gives an empty array.
QByteArray readBytes(const TempRepo& repo, const QByteArray& name) {
    std::FILE* file = std::fopen((repo.path().toUtf8() + '/' + name).constData(), "rb");
    if (!file)
        return "<missing>";
    QByteArray contents;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        contents.append(buffer, qsizetype(n));
    std::fclose(file);
    return contents;
}

class NonUtf8PathsTest : public OperationFixture {
protected:
    void SetUp() override {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        model = makeModel();
    }
    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override {
        // The results of unlink are ignored, since a test may have created just one of the files
        // or already removed it. This runs before the base fixture's repo member is destroyed.
        for (const QByteArray& name : {oddName, lookalikeName})
            ::unlink((repo.path().toUtf8() + '/' + name).constData());
    }

    // The working-copy row of the file in the area; fails the test when there is none.
    WorkingCopyItem row(const QByteArray& name, WorkingCopyItem::Area area) const {
        // Both bytes and area must match, because a path can have a staged and an unstaged row at
        // once.
        for (const WorkingCopyItem& item : model->workingCopy())
            if (LosslessText::encode(item.path) == name && item.area == area)
                return item;
        // This failure is not fatal: the test goes on with a default-constructed item, so later
        // failures may merely follow from this one.
        ADD_FAILURE() << "no row for " << name.toHex().toStdString();
        return {};
    }

    // Paths as git prints them with -z, split into their bytes.
    QList<QByteArray> listed(const QStringList& arguments) const {
        QProcess git;
        git.setWorkingDirectory(repo.path());
        git.start(QStringLiteral("/usr/bin/git"), arguments);
        git.waitForFinished();
        // With -z a NUL ends each name, so splitting leaves an empty last piece: "a\0b\0" gives
        // "a", "b" and "". Removing empties also turns empty output into an empty list.
        QList<QByteArray> names = git.readAllStandardOutput().split('\0');
        names.removeAll(QByteArray());
        return names;
    }
    QList<QByteArray> staged() const {
        return listed({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"),
                       QStringLiteral("-z")});
    }

    std::shared_ptr<RepositoryModel> model;
};

// Takes the odd file through diff, stage, unstage and discard while the lookalike stays modified
// as a control; a path decoded lossily would hit the wrong file or none.
TEST_F(NonUtf8PathsTest, EachOperationActsOnExactlyTheChosenFile) {
    writeBytes(repo, oddName, "odd 1\n");
    writeBytes(repo, lookalikeName, "lookalike 1\n");
    repo.commit(QStringLiteral("both"));
    writeBytes(repo, oddName, "odd 2\n");
    writeBytes(repo, lookalikeName, "lookalike 2\n");
    await(model->loadWorkingCopy());

    // Two rows, two ids; the odd one is shown with a replacement glyph of its own.
    ASSERT_EQ(model->workingCopy().size(), 2);
    const WorkingCopyItem odd = row(oddName, WorkingCopyItem::Area::Unstaged);
    const WorkingCopyItem lookalike = row(lookalikeName, WorkingCopyItem::Area::Unstaged);
    EXPECT_EQ(lookalike.path, QStringLiteral("\uFFFD.txt"));
    EXPECT_NE(odd.path, lookalike.path);
    EXPECT_NE(odd.id(), lookalike.id());

    EXPECT_EQ(changedLines(await(model->diff(odd))), (QStringList{"-odd 1", "+odd 2"}));
    const GitClient::FileTree head = await(model->git().fileTree(QStringLiteral("HEAD")));
    // HEAD still holds the first version, so looking up the blob by the row's path must give "odd
    // 1", not the "odd 2" on disk.
    EXPECT_EQ(await(model->fileContents(head.blobs.value(odd.path))), QStringLiteral("odd 1\n"));

    await(model->stage({odd}));
    // The streamed message is evaluated only when the expectation fails, so the optional is
    // dereferenced only when it holds an error.
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(staged(), QList<QByteArray>{oddName});
    const WorkingCopyItem stagedOdd = row(oddName, WorkingCopyItem::Area::Staged);
    EXPECT_EQ(changedLines(await(model->diff(stagedOdd))), (QStringList{"-odd 1", "+odd 2"}));

    await(model->unstage({stagedOdd}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_TRUE(staged().isEmpty());

    await(model->discard({row(oddName, WorkingCopyItem::Area::Unstaged)}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // After the unstage the index matches HEAD again, so discarding brings back "odd 1", while the
    // lookalike keeps its second version.
    EXPECT_EQ(readBytes(repo, oddName), "odd 1\n");
    EXPECT_EQ(readBytes(repo, lookalikeName), "lookalike 2\n");
}

TEST_F(NonUtf8PathsTest, CommitFilesAndTreesKeepTheBytes) {
    writeBytes(repo, oddName, "odd\n");
    writeBytes(repo, lookalikeName, "lookalike\n");
    repo.commit(QStringLiteral("both"));
    await(model->reloadAll());
    const Commit commit = await(model->loadCommit(repo.head()));

    const QList<FileChange> changes = await(model->loadChanges(commit));
    ASSERT_EQ(changes.size(), 2);
    for (const FileChange& change : changes) {
        const bool isOdd = LosslessText::encode(change.path) == oddName;
        // Without this check a third, garbled name would simply be treated as the lookalike below.
        EXPECT_TRUE(isOdd || LosslessText::encode(change.path) == lookalikeName);
        EXPECT_EQ(change.additions, 1);
        EXPECT_EQ(changedLines(await(model->diff(change, commit))),
                  QStringList{isOdd ? "+odd" : "+lookalike"});
    }

    const GitClient::FileTree tree = await(model->git().fileTree(commit.hash));
    QSet<QByteArray> names;
    for (const TreeNode& node : tree.nodes)
        names.insert(LosslessText::encode(node.path));
    // The tree holds the whole snapshot, so a.txt from SetUp appears here although the commit's
    // two changes do not include it.
    EXPECT_EQ(names, (QSet<QByteArray>{"a.txt", oddName, lookalikeName}));
    for (const QString& path : tree.paths)
        if (LosslessText::encode(path) == oddName)
            EXPECT_EQ(await(model->fileContents(tree.blobs.value(path))), QStringLiteral("odd\n"));
}

// With no committed version to compare against, the diff is purely additions, and discarding must
// delete the file rather than restore it.
TEST_F(NonUtf8PathsTest, AnUntrackedFileAloneIsDiffedAndDiscarded) {
    writeBytes(repo, oddName, "new\n");
    await(model->loadWorkingCopy());
    const WorkingCopyItem odd = row(oddName, WorkingCopyItem::Area::Untracked);
    EXPECT_EQ(changedLines(await(model->diff(odd))), QStringList{"+new"});

    await(model->discard({odd}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(readBytes(repo, oddName), "<missing>");
    EXPECT_TRUE(model->workingCopy().isEmpty());
}

// The file is removed after its row was loaded, so the row is stale; the diff has to fail with
// git's message instead of passing as an empty result.
TEST_F(NonUtf8PathsTest, AnUntrackedFileGitCannotReadIsAnError) {
    writeBytes(repo, oddName, "new\n");
    await(model->loadWorkingCopy());
    const WorkingCopyItem odd = row(oddName, WorkingCopyItem::Area::Untracked);
    ::unlink((repo.path().toUtf8() + '/' + oddName).constData());

    const QString message = failureOf([&] { await(model->diff(odd)); });
    EXPECT_TRUE(message.contains(QStringLiteral("Could not access"))) << message.toStdString();
}

} // namespace
