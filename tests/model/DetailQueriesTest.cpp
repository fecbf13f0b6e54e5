/*
 * Checks the model's read queries against real repositories: commit details, lists of changed
 * files, file contents and diffs of commits and of the working copy. A commit is loaded first, its
 * changes are listed from it, and each change is then passed back with the commit to get a diff.
 * Several tests also check the exact git arguments, because odd file names and lookalike revisions
 * would otherwise give wrong but plausible results. Others pin down size limits, failures and the
 * rule that reading leaves no activity behind.
 */
#include "OperationFixture.h"
#include "git/GitParser.h"
#include "support/Failures.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>

namespace {

// Builds a row by hand, so a diff can be requested without loading the working copy. Just the
// path, area and original path are filled in; the status keeps its default.
WorkingCopyItem item(const QString& path, WorkingCopyItem::Area area,
                     std::optional<QString> originalPath = std::nullopt) {
    WorkingCopyItem result;
    result.path = path;
    result.originalPath = std::move(originalPath);
    result.area = area;
    return result;
}

class DetailQueriesTest : public OperationFixture {
protected:
    void SetUp() override {
        // The root commit holds a.txt with two lines; later tests use its hash as a parent, as a
        // revision and as the source of a known blob.
        root = repo.commitFile(QStringLiteral("a.txt"), "one\ntwo\n", QStringLiteral("root"));
        model = makeModel();
    }

    // Resolves the name to a full hash before asking the model, so tests may pass HEAD or a hash
    // alike. The trim removes the line feed that rev-parse prints.
    Commit load(const QString& rev) {
        return await(model->loadCommit(repo.git({QStringLiteral("rev-parse"), rev}).trimmed()));
    }

    QString root;
    std::shared_ptr<RepositoryModel> model;
};

TEST_F(DetailQueriesTest, LoadCommitReadsTheWholeMessage) {
    repo.write(QStringLiteral("b.txt"), "b\n");
    repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    // git joins the two -m texts as paragraphs with a blank line between them. The body is
    // expected to hold the whole message, subject included, and not just the second paragraph.
    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
              QStringLiteral("Subject line"), QStringLiteral("-m"), QStringLiteral("Body text")});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    const Commit commit = load(QStringLiteral("HEAD"));
    EXPECT_EQ(commit.hash, repo.head());
    EXPECT_EQ(commit.parents, QStringList{root});
    EXPECT_EQ(commit.subject, QStringLiteral("Subject line"));
    EXPECT_EQ(commit.body, QStringLiteral("Subject line\n\nBody text"));
    EXPECT_TRUE(std::any_of(commit.refs.cbegin(), commit.refs.cend(), [](const GitRef& ref) {
        return ref.fullName == QStringLiteral("refs/tags/v1");
    }));

    const QString unknown = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The hash is well formed but names no object, so git itself fails. Either the hash or git's
    // phrase is accepted, which keeps the test independent of the exact wording.
    const QString gitError = thrownMessage([&] { await(model->loadCommit(unknown)); });
    EXPECT_TRUE(gitError.contains(unknown) || gitError.contains(QStringLiteral("bad object")))
        << gitError.toStdString();
    // A tree is shown, but not as a commit record.
    const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
    EXPECT_EQ(thrownMessage([&] { await(model->loadCommit(tree)); }),
              QStringLiteral("Unable to read commit ") + tree + QStringLiteral("."));
    // Covers the two failed loads as well: a read must not report an activity, and the count of
    // running operations must return to zero even after an error.
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(model->runningOperations(), 0);
}

TEST_F(DetailQueriesTest, ChangesCompareWithTheFirstParentOrTheEmptyTree) {
    // A root commit has no parent to compare with, so --root is needed for git to list its files
    // as additions. Two listings are run: --raw gives modes, objects and status, --numstat gives
    // the line counts, and the results are joined per file.
    const Commit first = load(root);
    const QList<FileChange> rootChanges = await(model->loadChanges(first));
    EXPECT_TRUE(ran({QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("-M"),
                     QStringLiteral("--no-commit-id"), QStringLiteral("-z"), QStringLiteral("--raw"),
                     QStringLiteral("--root"), root, QStringLiteral("--")}));
    EXPECT_TRUE(ran({QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("-M"),
                     QStringLiteral("--no-commit-id"), QStringLiteral("-z"), QStringLiteral("--numstat"),
                     QStringLiteral("--root"), root, QStringLiteral("--")}));
    ASSERT_EQ(rootChanges.size(), 1);
    EXPECT_EQ(rootChanges[0].path, QStringLiteral("a.txt"));
    EXPECT_EQ(rootChanges[0].status, ChangeStatus::Added);
    EXPECT_EQ(rootChanges[0].additions, 2);
    // Each side's mode and object, by which the file's diff is read.
    EXPECT_EQ(rootChanges[0].oldSide, (FileChange::Side{QStringLiteral("000000"), QString(40, u'0')}));
    EXPECT_EQ(rootChanges[0].newSide,
              (FileChange::Side{QStringLiteral("100644"),
                                repo.git({QStringLiteral("rev-parse"), root + ":a.txt"}).trimmed()}));

    // A merge lists only what it brings relative to its first parent.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
    // Each branch adds one file of its own. Against the first parent, which already has main.txt,
    // the merge brings in side.txt alone; against the second it would be main.txt.
    repo.commitFile(QStringLiteral("side.txt"), "s\n", QStringLiteral("side"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repo.commitFile(QStringLiteral("main.txt"), "m\n", QStringLiteral("main"));
    repo.git(
        {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-edit"), QStringLiteral("side")});
    const QList<FileChange> mergeChanges = await(model->loadChanges(load(QStringLiteral("HEAD"))));
    ASSERT_EQ(mergeChanges.size(), 1);
    EXPECT_EQ(mergeChanges[0].path, QStringLiteral("side.txt"));

    // Either listing failing fails the query.
    Commit broken = first;
    // Copies a valid commit and points it at a parent that does not exist, so the comparison has
    // no left side. The query must throw and not return an empty list, which would look like a
    // commit without changes.
    broken.parents = {QStringLiteral("0123456789abcdef0123456789abcdef01234567")};
    EXPECT_NE(thrownMessage([&] { await(model->loadChanges(broken)); }), QStringLiteral("<no error>"));
}

TEST_F(DetailQueriesTest, ARevisionIsNeverTakenForAFileOfTheSameName) {
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    const QString head = repo.head();
    // Files named exactly like the two hashes make a bare argument ambiguous to git, which refuses
    // one that is both a revision and a file name unless a -- separates them. The commit, change
    // and tree queries below must all still read the revision.
    repo.write(head, "untracked lookalike\n");
    repo.write(root, "another\n");
    const Commit commit = await(model->loadCommit(head));
    EXPECT_EQ(commit.subject, QStringLiteral("second"));
    const QList<FileChange> changes = await(model->loadChanges(commit));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].path, QStringLiteral("b.txt"));
    // The tree lists the committed paths, so neither lookalike file may show up. Its blobs map
    // leads from a path to the object that fileContents takes.
    const GitClient::FileTree tree = await(model->git().fileTree(head));
    EXPECT_EQ(tree.paths, (QSet<QString>{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(await(model->fileContents(tree.blobs.value(QStringLiteral("b.txt")))), QStringLiteral("b\n"));
}

TEST_F(DetailQueriesTest, AFileDiffIsReadByTheObjectsOfItsTwoSides) {
    repo.write(QStringLiteral("a.txt"), QByteArray());
    repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("moved.txt")});
    // The new text keeps all 8 bytes of the old one and grows to 14, about 57 percent similar.
    // That is above git's default threshold of 50 percent, so the change is listed as a rename
    // with an old path.
    repo.write(QStringLiteral("moved.txt"), "one\ntwo\nthree\n");
    repo.commit(QStringLiteral("move"));
    const Commit commit = load(QStringLiteral("HEAD"));
    const QList<FileChange> changes = await(model->loadChanges(commit));
    ASSERT_EQ(changes.size(), 1);
    ASSERT_EQ(changes[0].oldPath, QStringLiteral("a.txt"));
    trace.clear();
    const QList<DiffLine> lines = await(model->diff(changes[0], commit));
    EXPECT_TRUE(
        ran({QStringLiteral("diff"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
             QStringLiteral("--no-color"), repo.git({QStringLiteral("rev-parse"), root + ":a.txt"}).trimmed(),
             repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD:moved.txt")}).trimmed()}));
    // Without the second argument changedLines leaves out context, so the unchanged lines one and
    // two are absent here.
    EXPECT_EQ(changedLines(lines), QStringList{QStringLiteral("+three")});
    // The header names the change's paths, not the objects it was read by.
    ASSERT_GE(lines.size(), 3);
    // Diffing two blobs makes git print their hashes as names, so the model has to write these
    // header lines from the change's own old and new path.
    EXPECT_EQ(lines[0].text, QStringLiteral("diff --git a/a.txt b/moved.txt"));
    EXPECT_EQ(lines[1].text, QStringLiteral("rename from a.txt"));
    EXPECT_EQ(lines[2].text, QStringLiteral("rename to moved.txt"));
}

// Names git would read as other paths once it normalises them as a pathspec; git keeps such
// trees when a hostile repository brings them.
TEST_F(DetailQueriesTest, EachFileOfAnOddTreeShowsItsOwnDiff) {
    // Writes the contents straight into the object database and returns the hash. Nothing touches
    // the work tree or index, which could not hold the names used below.
    auto blob = [&](const QByteArray& contents) {
        return repo
            .git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, contents)
            .trimmed();
    };
    // Takes entries in the form "mode type hash, tab, name", one per line. mktree sorts them
    // itself, so they can be given in a readable order.
    auto tree = [&](const QString& entries) {
        return repo.git({QStringLiteral("mktree")}, entries.toUtf8()).trimmed();
    };
    // Makes a commit from a bare tree without moving a branch, and loads it through the model, so
    // the result can be passed directly to loadChanges and diff.
    auto commitTree = [&](const QString& top, const QString& parent) {
        return load(repo.git({QStringLiteral("commit-tree"), top, QStringLiteral("-p"), parent,
                              QStringLiteral("-m"), QStringLiteral("odd")})
                        .trimmed());
    };
    const QString a = repo.git({QStringLiteral("rev-parse"), root + ":a.txt"}).trimmed();
    // Builds a tree whose paths collide once normalised: "./foobar" and "foo/../foobar" both
    // reduce to "foobar", which exists too, and "foo/." reduces to "foo". Each file has different
    // text, so a mix-up shows. The parameter varies only the file under ".".
    auto topTree = [&](const QString& dotContents) {
        const QString dot = tree("100644 blob " + blob(dotContents.toUtf8()) + "\tfoobar\n");
        const QString dotDot = tree("100644 blob " + blob("dot dot\n") + "\tfoobar\n");
        const QString foo =
            tree("040000 tree " + dotDot + "\t..\n100644 blob " + blob("foo dot\n") + "\t.\n");
        return tree("100644 blob " + a + "\ta.txt\n100644 blob " + blob("real\n") + "\tfoobar\n040000 tree " +
                    dot + "\t.\n040000 tree " + foo + "\tfoo\n");
    };
    // a.txt is reused with the blob it has in the root commit, so it is not a change, and the four
    // odd files are all additions.
    const Commit added = commitTree(topTree(QStringLiteral("dot\n")), root);
    const QList<FileChange> changes = await(model->loadChanges(added));
    QHash<QString, QStringList> shown;
    for (const FileChange& change : changes)
        shown.insert(change.path, changedLines(await(model->diff(change, added))));
    EXPECT_EQ(shown,
              (QHash<QString, QStringList>{{QStringLiteral("./foobar"), {QStringLiteral("+dot")}},
                                           {QStringLiteral("foo/../foobar"), {QStringLiteral("+dot dot")}},
                                           {QStringLiteral("foo/."), {QStringLiteral("+foo dot")}},
                                           {QStringLiteral("foobar"), {QStringLiteral("+real")}}}));

    // Differs from the previous tree in the "." folder alone. A diff read by normalised path would
    // find foobar unchanged and come out empty; reading by objects gives the real edit.
    const Commit changed = commitTree(topTree(QStringLiteral("dot, again\n")), added.hash);
    const QList<FileChange> modified = await(model->loadChanges(changed));
    ASSERT_EQ(modified.size(), 1);
    EXPECT_EQ(modified[0].path, QStringLiteral("./foobar"));
    EXPECT_EQ(changedLines(await(model->diff(modified[0], changed))),
              (QStringList{QStringLiteral("-dot"), QStringLiteral("+dot, again")}));
}

// Read by its objects, a file's diff shows what git shows for it by path: added, removed,
// renamed, binary, without a final line feed, a mode or a type changed, a submodule.
TEST_F(DetailQueriesTest, AFileDiffShowsWhatGitShowsForItsPath) {
    // Puts a submodule entry into the index without a submodule on disk. Mode 160000 marks such an
    // entry, and its object is a commit hash that git does not need to look up here.
    auto gitlink = [&](const QString& path, const QString& hash) {
        repo.git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                  QStringLiteral("160000,") + hash + u',' + path});
    };
    // Commits the index exactly as prepared. Adding the work tree at this point would drop the
    // submodule entries, which have no folder on disk.
    auto commitIndex = [&](const QString& message) {
        repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
        return load(QStringLiteral("HEAD"));
    };
    repo.write(QStringLiteral("gone.txt"), "bye\n");
    repo.write(QStringLiteral("mode.sh"), "echo\n");
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    repo.write(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\0", 6));
    repo.write(QStringLiteral("kind"), "a file\n");
    repo.write(QStringLiteral("old name.txt"), "1\n2\n3\n4\n5\n6\n");
    repo.write(QStringLiteral("quote\"d.txt"), "q\n");
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    // Added after the general add, since add -A removes index entries whose path is missing from
    // the work tree.
    gitlink(QStringLiteral("sub"), root);
    gitlink(QStringLiteral("sub to file"), root);
    const Commit before = commitIndex(QStringLiteral("before"));

    // Takes the entries out of the index only; the two real files are removed from disk next. The
    // names "kind" and "sub to file" then come back as another type of entry.
    repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
              QStringLiteral("gone.txt"), QStringLiteral("kind"), QStringLiteral("sub to file")});
    repo.remove(QStringLiteral("gone.txt"));
    repo.remove(QStringLiteral("kind"));
    // Changes the second line and drops the final line feed, so the diff must also carry git's
    // marker for the missing line end.
    repo.write(QStringLiteral("a.txt"), "one\nTWO");
    repo.write(QStringLiteral("new.txt"), "fresh\n");
    repo.write(QStringLiteral("empty.txt"), QByteArray());
    repo.write(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\1", 6));
    repo.write(QStringLiteral("new.bin"), QByteArray("\0\1", 2));
    repo.write(QStringLiteral("quote\"d.txt"), "q2\n");
    repo.write(QStringLiteral("sub to file"), "now a file\n");
    repo.remove(QStringLiteral("old name.txt"));
    repo.write(QStringLiteral("new name.txt"), "1\n2\n3\n4\n5\nsix\n");
    // A regular file replaced by a symbolic link of the same name is a type change and not a
    // modification.
    ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), repo.filePath(QStringLiteral("kind"))));
    repo.git({QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"), QStringLiteral("."),
              QStringLiteral(":!sub")});
    // Sets the executable bit in the index alone. It has to follow the add, which would otherwise
    // take the mode from the file on disk again.
    repo.git({QStringLiteral("update-index"), QStringLiteral("--chmod=+x"), QStringLiteral("mode.sh")});
    gitlink(QStringLiteral("sub"), before.hash);
    const Commit after = commitIndex(QStringLiteral("after"));

    // Reduces a diff to kind number and text, so a wrongly classified line fails even if its text
    // matches. File headers are left out here; the first line is compared on its own in the loop.
    auto visible = [](const QList<DiffLine>& lines) {
        QStringList out;
        for (const DiffLine& line : lines)
            if (line.kind != DiffLine::Kind::FileHeader)
                out << QString::number(int(line.kind)) + u' ' + line.text;
        return out;
    };
    const QList<FileChange> changes = await(model->loadChanges(after));
    QSet<int> statuses;
    for (const FileChange& change : changes) {
        SCOPED_TRACE(change.path.toStdString());
        statuses.insert(int(change.status));
        // The reference diff is what git prints for the same path between the two commits. Literal
        // pathspecs keep names with special characters from acting as patterns.
        QStringList byPath{QStringLiteral("--literal-pathspecs"),
                           QStringLiteral("diff-tree"),
                           QStringLiteral("-p"),
                           QStringLiteral("-M"),
                           QStringLiteral("--no-commit-id"),
                           before.hash,
                           after.hash,
                           QStringLiteral("--")};
        // A rename needs both paths: limited to the new one, git would not see the old file and
        // would show a plain addition.
        if (change.oldPath)
            byPath << *change.oldPath;
        byPath << change.path;
        const QList<DiffLine> expected = GitParser::parseDiff(repo.git(byPath));
        const QList<DiffLine> lines = await(model->diff(change, after));
        EXPECT_EQ(visible(lines), visible(expected));
        EXPECT_EQ(lines.first().text, expected.first().text); // the same "diff --git" line
    }
    // Twelve, because the renamed file counts once: five modified (a.txt, mode.sh, image.bin, the
    // quoted name and sub), three added, one deleted, one renamed and two with a changed type. The
    // set below makes sure that each of these statuses was really exercised.
    EXPECT_EQ(changes.size(), 12);
    EXPECT_EQ(statuses,
              (QSet<int>{int(ChangeStatus::Added), int(ChangeStatus::Deleted), int(ChangeStatus::Modified),
                         int(ChangeStatus::Renamed), int(ChangeStatus::TypeChanged)}));
}

TEST_F(DetailQueriesTest, FileContentsAreCappedAndBinaryIsSummarized) {
    // The cases sit on both sides of each limit. A zero byte at index 7999 is within the first
    // 8000 bytes and makes the file binary, summarised as 13 kB for its 13000 bytes; at index 8000
    // it is past the check and stays in the text. For length, 524288 bytes are shown whole and
    // 524289 are cut to 524288 with a note.
    const struct {
        QString name;
        QByteArray contents;
        QString expected;
    } cases[] = {
        {QStringLiteral("zero-early.bin"), QByteArray(7999, 'a') + '\0' + QByteArray(5000, 'b'),
         QStringLiteral("Binary file (13 kB)")},
        {QStringLiteral("zero-late.txt"), QByteArray(8000, 'a') + '\0',
         QString(8000, QLatin1Char('a')) + QChar(0)},
        {QStringLiteral("exact.txt"), QByteArray(524288, 'x'), QString(524288, QLatin1Char('x'))},
        {QStringLiteral("over.txt"), QByteArray(524289, 'x'),
         QString(524288, QLatin1Char('x')) + QStringLiteral("\n\n… file truncated")},
        // The cut falls inside "é": one replacement character, then the note.
        {QStringLiteral("multibyte.txt"), QByteArray(524287, 'x') + "é",
         QString(524287, QLatin1Char('x')) + QChar(0xFFFD) + QStringLiteral("\n\n… file truncated")},
        {QStringLiteral("?1"), "question\n", QStringLiteral("question\n")},
    };
    for (const auto& c : cases)
        repo.write(c.name, c.contents);
    // As a pattern, "?1" would match this file as well, so its text must not appear in place of
    // the other one's.
    repo.write(QStringLiteral("u1"), "not me\n");
    const QString revision = repo.commit(QStringLiteral("files"));
    for (const auto& c : cases) {
        // The contents are requested by blob hash, so the file name plays no part in the read
        // itself.
        const QString blob = repo.git({QStringLiteral("rev-parse"), revision + u':' + c.name}).trimmed();
        const QString shown = await(model->fileContents(blob));
        // The size is compared separately and only 40 characters are printed on a mismatch;
        // otherwise a failure would dump half a megabyte of text.
        EXPECT_EQ(shown.size(), c.expected.size()) << c.name.toStdString();
        EXPECT_TRUE(shown == c.expected) << c.name.toStdString() << ": " << shown.left(40).toStdString();
    }
    // An object that does not exist must raise an error. The result is tested against the start of
    // the text returned when nothing was thrown.
    EXPECT_FALSE(thrownMessage([&] {
                     await(model->fileContents(QStringLiteral("0123456789abcdef0123456789abcdef01234567")));
                 }).startsWith(QStringLiteral("<no")));
}

TEST_F(DetailQueriesTest, WorkingCopyDiffsFollowTheArea) {
    repo.commitFile(QStringLiteral("?1"), "q\n", QStringLiteral("odd"));
    repo.commitFile(QStringLiteral("u1"), "u\n", QStringLiteral("other"));
    repo.write(QStringLiteral("?1"), "q changed\n");
    repo.write(QStringLiteral("u1"), "u changed\n");
    repo.write(QStringLiteral("new.txt"), "fresh\nlines\n");
    // git mv stages the rename at once, which gives the staged case below; the edits above stay
    // unstaged and new.txt stays untracked.
    repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("renamed.txt")});
    trace.clear();

    // The pattern "?1" would also show u1's change.
    EXPECT_EQ(changedLines(await(model->diff(item(QStringLiteral("?1"), WorkingCopyItem::Area::Unstaged)))),
              (QStringList{QStringLiteral("-q"), QStringLiteral("+q changed")}));
    EXPECT_TRUE(ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("--"),
                     QStringLiteral("?1")}));

    // Both paths are passed with -M so that git can pair them. The contents are identical, so
    // there are no changed lines, but the rename headers must still be present.
    const QList<DiffLine> staged = await(model->diff(
        item(QStringLiteral("renamed.txt"), WorkingCopyItem::Area::Staged, QStringLiteral("a.txt"))));
    EXPECT_TRUE(ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"),
                     QStringLiteral("--cached"), QStringLiteral("-M"), QStringLiteral("--"),
                     QStringLiteral("a.txt"), QStringLiteral("renamed.txt")}));
    EXPECT_TRUE(changedLines(staged).isEmpty());
    EXPECT_FALSE(staged.isEmpty());

    // git answers 1 for the new file, which is still a success.
    EXPECT_EQ(
        changedLines(await(model->diff(item(QStringLiteral("new.txt"), WorkingCopyItem::Area::Untracked)))),
        (QStringList{QStringLiteral("+fresh"), QStringLiteral("+lines")}));
    EXPECT_TRUE(
        ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("--no-index"),
             QStringLiteral("--"), QStringLiteral("/dev/null"), QStringLiteral("new.txt")}));
    EXPECT_TRUE(activities.isEmpty());
    // The rows were made by hand and diffing loads nothing, so the working copy revision is still
    // at its initial value.
    EXPECT_EQ(model->workingCopyRevision(), 0);
}

TEST_F(DetailQueriesTest, AHugeUntrackedFileIsReadOnlyUpToTheBound) {
    // Lines of 4 KB: the byte bound comes long before the line cap.
    const QByteArray line = QByteArray(4095, 'x') + '\n';
    QFile file(repo.filePath(QStringLiteral("huge.log")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 6000 lines of 4096 bytes make 24,576,000 bytes, more than the read may take in, while the
    // number of lines that fit stays below 5000.
    for (int i = 0; i < 6000; ++i)
        file.write(line);
    file.close();

    const QList<DiffLine> lines =
        await(model->diff(item(QStringLiteral("huge.log"), WorkingCopyItem::Area::Untracked)));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LT(lines.size(), 5000);
    EXPECT_EQ(lines.last().kind, DiffLine::Kind::Meta);
    // The note counts the file's lines, not the headers above them.
    const auto added = std::count_if(lines.cbegin(), lines.cend(),
                                     [](const DiffLine& l) { return l.kind == DiffLine::Kind::Addition; });
    EXPECT_EQ(added, lines.size() - 7); // five header lines, the hunk line and the note
    EXPECT_EQ(lines.last().text, QStringLiteral("\u2026 diff truncated after %1 lines").arg(added));
    // The line before the note is the last one shown. It must match a full source line without its
    // line feed, which shows that no partial line was kept at the cut.
    EXPECT_EQ(lines[lines.size() - 2].text, QString(line.chopped(1)));
    EXPECT_FALSE(lines[lines.size() - 2].bytesRead); // a whole line: the short rest was dropped
}

// A minified bundle of megabytes on one line: the commit's file diff reads only up to the bound,
// keeps the start of that line (the diff view shows a line's start only) and says it was cut.
TEST_F(DetailQueriesTest, ACommitsHugeOneLineFileIsReadOnlyUpToTheBound) {
    // Ten megabytes without a single line feed. Dropping the unfinished last line, as for the log
    // file above, would leave nothing of this file to show.
    repo.write(QStringLiteral("bundle.min.js"), QByteArray(10 * 1024 * 1024, 'x'));
    repo.commit(QStringLiteral("bundle"));
    const Commit commit = load(QStringLiteral("HEAD"));
    const QList<FileChange> changes = await(model->loadChanges(commit));
    ASSERT_EQ(changes.size(), 1);
    const QList<DiffLine> lines = await(model->diff(changes[0], commit));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last().kind, DiffLine::Kind::Meta);
    // One line of the file is in sight, whatever headers git wrote above it.
    EXPECT_EQ(lines.last().text, QStringLiteral("\u2026 diff truncated after 1 line"));
    // The note is last, so the shortened line is the one before it. The text is ASCII, one byte
    // per character, which is why bytesRead can be compared with the text size.
    const DiffLine& cut = lines[lines.size() - 2];
    EXPECT_EQ(cut.kind, DiffLine::Kind::Addition);
    EXPECT_TRUE(cut.text.startsWith(QStringLiteral("xxxx")));
    EXPECT_LE(cut.text.size(), 8 * 1024 * 1024);
    // The read stopped inside it: it says how much of it was read, not that this is all.
    EXPECT_EQ(cut.bytesRead, cut.text.size());
}

TEST_F(DetailQueriesTest, AnUntrackedRepositoryIsSaidToHaveNoDiff) {
    QDir(repo.path()).mkpath(QStringLiteral("inner"));
    // With its own repository inside, the folder is listed by git as a single untracked entry
    // ending in a slash, and its files are not listed.
    runGit(repo.filePath(QStringLiteral("inner")), {QStringLiteral("init"), QStringLiteral("-q")});
    repo.write(QStringLiteral("inner/file.txt"), "inside\n");
    await(model->loadWorkingCopy());
    ASSERT_EQ(model->workingCopy().size(), 1);
    const WorkingCopyItem folder = model->workingCopy().first();
    // The id keeps the trailing slash that marks the folder, while the message below names it
    // without the slash. The diff request must fail with this explanation and not return an empty
    // diff.
    EXPECT_EQ(folder.id(), QStringLiteral("untracked-inner/"));
    EXPECT_EQ(thrownMessage([&] { await(model->diff(folder)); }),
              QStringLiteral("“inner” is a Git repository of its own and has no diff here."));
}

} // namespace
