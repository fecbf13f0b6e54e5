/*
 * Feeds GitParser hand-written git output, and at the end the output of a real repository, and
 * compares the results. Diffs are turned into DiffLine lists, which describe() flattens to strings
 * so that kind, numbers and text can be compared at once. Further tests cover quoted paths, the
 * path named by a diff header, splitting a diff by file, and the lists of changed files with their
 * line counts. Damaged or cut input is part of most tables: the parser has to give a defined
 * result for it.
 */
#include "git/GitParser.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "support/TextFixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {
using Kind = DiffLine::Kind;

// One line per DiffLine: kind letter, old and new number (or "."), then the text.
QStringList describe(const QList<DiffLine>& lines) {
    QStringList out;
    for (const DiffLine& line : lines) {
        // Indexed by the value of the enum, so the letters have to stay in the order of
        // DiffLine::Kind. A new kind needs a letter here.
        static const char* kinds = "FHADCM";
        auto number = [](const std::optional<qint64>& n) { return n ? QString::number(*n) : QString("."); };
        out << QString("%1 %2 %3 %4")
                   .arg(QChar(kinds[int(line.kind)]), number(line.oldNumber), number(line.newNumber),
                        line.text);
    }
    return out;
}

} // namespace

TEST(DiffParserTest, ClassifiesAndNumbersLines) {
    // The name is printed on failure, to tell the rows of the table apart.
    struct Case {
        const char* name;
        QString diff;
        QStringList expected;
    };
    const QList<Case> cases{
        {"context", "@@ -3,2 +3,3 @@\n x", {"H . . @@ -3,2 +3,3 @@", "C 3 3 x"}},
        {"whole file",
         "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -5,4 +5,4 @@ fn()\n a\n-b\n+c\n d\n",
         {"F . . diff --git a/f b/f", "F . . index 1..2 100644", "F . . --- a/f", "F . . +++ b/f",
          "H . . @@ -5,4 +5,4 @@ fn()", "C 5 5 a", "D 6 . b", "A . 6 c", "C 7 7 d"}},
        {"after removed 7 and added 9",
         "@@ -7 +9 @@\n-x\n+y\n z",
         {"H . . @@ -7 +9 @@", "D 7 . x", "A . 9 y", "C 8 10 z"}},
        {"two-piece header keeps counters",
         "@@ -2 +4 @@\n a\n@@ junk\n b",
         {"H . . @@ -2 +4 @@", "C 2 4 a", "H . . @@ junk", "C 3 5 b"}},
        {"unreadable range", "@@ -x,1 + @@\n a", {"H . . @@ -x,1 + @@", "C 0 0 a"}},
        {"no-newline note and empty line",
         "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n\n+b",
         {"H . . @@ -1 +1 @@", "D 1 . a", "M . . \\ No newline at end of file", "F . . ", "A . 1 b"}},
        {"binary",
         "diff --git a/i.png b/i.png\nindex 1..2\nBinary files a/i.png and b/i.png differ\n",
         {"F . . diff --git a/i.png b/i.png", "F . . index 1..2",
          "M . . Binary files a/i.png and b/i.png differ"}},
        {"markers outside a hunk", "+x\n-y\n z", {"F . . +x", "F . . -y", "F . .  z"}},
        {"new file header ends the hunk, counters run on",
         "@@ -1 +1 @@\n a\ndiff --git a/g b/g\n+++ b/g\n@@ -0,0 +1 @@\n+n",
         {"H . . @@ -1 +1 @@", "C 1 1 a", "F . . diff --git a/g b/g", "F . . +++ b/g", "H . . @@ -0,0 +1 @@",
          "A . 1 n"}},
        {"combined diff",
         "diff --cc f\n@@@ -1,2 -3,2 +5,3 @@@\n++x\n  y",
         {"F . . diff --cc f", "H . . @@@ -1,2 -3,2 +5,3 @@@", "A . 3 +x", "C 1 4  y"}},
        {"carriage return stays", "@@ -1 +1 @@\r\n a\r\n", {"H . . @@ -1 +1 @@\r", "C 1 1 a\r"}},
        {"empty", "", {}},
        {"one line feed", "\n", {"F . . "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(GitParser::parseDiff(c.diff)), c.expected) << c.name;

    // Ids are positions in the list, counted from 0.
    const QList<DiffLine> lines = GitParser::parseDiff(u"a\nb\nc");
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].id, i);
}

TEST(DiffParserTest, CapsLongDiffs) {
    // The argument counts the hunk header too: the loop starts at 1, so 5000 gives one header and
    // 4999 context lines.
    auto diffOf = [](int contextLines) {
        QString text = "@@ -1 +1 @@\n";
        for (int i = 1; i < contextLines; ++i)
            text += " line\n";
        return text;
    };
    // Exactly at the limit nothing is cut and no note is added.
    EXPECT_EQ(GitParser::parseDiff(diffOf(5000)).size(), 5000);
    const QList<DiffLine> capped = GitParser::parseDiff(diffOf(5001));
    // The first 5000 lines are kept and the note comes on top, so its id is 5000.
    ASSERT_EQ(capped.size(), 5001);
    EXPECT_EQ(capped.last().id, 5000);
    EXPECT_EQ(capped.last().kind, Kind::Meta);
    // The note counts the file's lines, not the hunk line above them.
    EXPECT_EQ(capped.last().text, QStringLiteral("\u2026 diff truncated after 4999 lines"));
    // However long the input, the result stays at the limit plus the note.
    EXPECT_EQ(GitParser::parseDiff(diffOf(20000)).size(), 5001);
}

TEST(DiffParserTest, UnquotesCStylePaths) {
    // Raw strings, so the backslashes reach the parser as git writes them. Octal escapes stand for
    // bytes, which have to be collected before they are decoded as UTF-8: \303\244 together make
    // one letter. There is no result without an opening or a closing quote, for an unknown escape
    // such as \q, or for an octal escape with fewer than three digits.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {R"("t\303\244.txt")", QStringLiteral("t\u00e4.txt")},
        {R"("say \"hi\".txt")", "say \"hi\".txt"},
        {R"("tab\there\nnl\\back")", "tab\there\nnl\\back"},
        {R"("\342\202\254 euro")", QStringLiteral("\u20ac euro")},
        {R"("no end)", std::nullopt},
        {R"("bad \q escape")", std::nullopt},
        {R"("short \30")", std::nullopt},
        {"unquoted", std::nullopt},
    };
    for (const auto& [quoted, expected] : cases)
        EXPECT_EQ(GitParser::unquoteCPath(quoted), expected) << quoted.toStdString();
    qsizetype used = 0;
    EXPECT_EQ(GitParser::unquoteCPath(uR"("a b" rest)", &used), "a b");
    // Counts both quotes and the three characters between them, so " rest" is what remains after
    // the path.
    EXPECT_EQ(used, 5);
}

TEST(DiffParserTest, NamesTheFileOfAHeader) {
    // The result is the path on the new side. Unquoted paths may contain " b/" themselves, so a
    // header whose two halves name the same path is split there: "a/x b/y.txt b/x b/y.txt" gives
    // "x b/y.txt", where the last " b/" alone would give "y.txt". Either side may be quoted
    // without the other. A header without a new side, or a combined one, names no file.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"diff --git a/dir/f.txt b/dir/f.txt", "dir/f.txt"},
        {R"(diff --git "a/t\303\244.txt" "b/t\303\244.txt")", QStringLiteral("t\u00e4.txt")},
        {R"(diff --git "a/say \"hi\" b/x" "b/say \"hi\" b/x")", "say \"hi\" b/x"},
        {"diff --git a/x b/y.txt b/x b/y.txt", "x b/y.txt"},
        {R"(diff --git a/rn.txt "b/r\303\266.txt")", QStringLiteral("r\u00f6.txt")},
        {R"(diff --git "a/r\303\266.txt" b/rn.txt)", "rn.txt"},
        {"diff --git a/old.txt b/new.txt", "new.txt"},
        {"diff --git a/old b/x b/new b/x", "x"}, // ambiguous rename: text after the last " b/"
        {"diff --git a/only", std::nullopt},
        {"diff --cc f", std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(GitParser::pathOfDiffHeader(line), expected) << line.toStdString();
}

TEST(DiffParserTest, SplitsAPullRequestDiffByFile) {
    // Has text before the first header, a quoted path, and a.txt twice with other files in
    // between.
    const QString text = "preamble line\n"
                         "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-x\n+y\n"
                         "diff --git a/dir/b.txt b/dir/b.txt\n@@ -4 +4 @@\n c\n"
                         "diff --git \"a/t\\303\\244.txt\" \"b/t\\303\\244.txt\"\n@@ -1 +1 @@\n+q\n"
                         "diff --git a/a.txt b/a.txt\n@@ -9 +9 @@\n z\n";
    const QHash<QString, QList<DiffLine>> files = GitParser::parseDiffByFile(text);
    // Three keys for four sections; the preamble belongs to no file and is dropped.
    EXPECT_EQ(QSet<QString>(files.keyBegin(), files.keyEnd()),
              (QSet<QString>{"a.txt", "dir/b.txt", QStringLiteral("t\u00e4.txt")}));
    EXPECT_EQ(describe(files["dir/b.txt"]),
              (QStringList{"F . . diff --git a/dir/b.txt b/dir/b.txt", "H . . @@ -4 +4 @@", "C 4 4 c"}));
    EXPECT_EQ(describe(files[QStringLiteral("t\u00e4.txt")]).mid(1),
              (QStringList{"H . . @@ -1 +1 @@", "A . 1 q"}));
    // A path met again continues its own list, with its own ids.
    const QStringList a = describe(files["a.txt"]);
    // The first section of a.txt has six lines, ids 0 to 5. The second adds its header, hunk and
    // context line as 6, 7 and 8.
    ASSERT_EQ(a.size(), 9);
    EXPECT_EQ(a[0], "F . . diff --git a/a.txt b/a.txt");
    EXPECT_EQ(a[6], "F . . diff --git a/a.txt b/a.txt");
    EXPECT_EQ(a[8], "C 9 9 z");
    EXPECT_EQ(files["a.txt"].last().id, 8);

    EXPECT_TRUE(GitParser::parseDiffByFile(u"no header\n").isEmpty());
    EXPECT_TRUE(GitParser::parseDiffByFile(u"").isEmpty());
}

TEST(DiffParserTest, ReadsNumstatAndNameStatus) {
    // With -z a rename leaves the path after the counts empty and gives the old and new path as
    // the next two fields. Otherwise the path follows the second tab and may contain tabs itself,
    // as "tab\tname" does.
    const QString numstat =
        nulTerminated({"1\t2\t", "old.txt", "new.txt", "-\t-\timage.png", "3\t0\ttab\tname", "x\t4\todd"});
    const QHash<QString, GitParser::LineCounts> counts = GitParser::parseNumstat(numstat);
    EXPECT_EQ(counts.size(), 4);
    // A rename is keyed by its new path; "old.txt" gets no entry.
    EXPECT_EQ(counts["new.txt"], (GitParser::LineCounts{1, 2}));
    // git writes "-" for both counts of a binary file, which gives two empty counts and not zeros.
    EXPECT_EQ(counts["image.png"], (GitParser::LineCounts{}));
    EXPECT_EQ(counts["tab\tname"], (GitParser::LineCounts{3, 0}));
    // One unreadable count doesn't spoil the other.
    EXPECT_EQ(counts["odd"], (GitParser::LineCounts{std::nullopt, 4}));
    // Cut short after a rename's old path: nothing is keyed by an empty path.
    EXPECT_TRUE(GitParser::parseNumstat(nulTerminated({"1\t2\t", "old.txt"})).isEmpty());
    EXPECT_TRUE(GitParser::parseNumstat(u"").isEmpty());

    // R and C are followed by two paths, the other letters by one, and the score after the letter
    // is not kept. Reading one path too few would shift the fields of the changes after it. Line
    // counts are looked up in the numstat text by new path.
    const QList<FileChange> changes =
        GitParser::parseNameStatus(nulTerminated({"R100", "old.txt", "new.txt", "M", "image.png", "A",
                                                  "missing.txt", "C75", "a.c", "b.c"}),
                                   numstat);
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0], (FileChange{ChangeStatus::Renamed, "new.txt", "old.txt", 1, 2}));
    EXPECT_EQ(changes[1],
              (FileChange{ChangeStatus::Modified, "image.png", std::nullopt, std::nullopt, std::nullopt}));
    // Not in the numstat text, so its counts stay empty, though the change itself is listed.
    EXPECT_EQ(changes[2],
              (FileChange{ChangeStatus::Added, "missing.txt", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(changes[3], (FileChange{ChangeStatus::Copied, "b.c", "a.c", std::nullopt, std::nullopt}));

    // A raw listing gives the same changes with each side's mode and object.
    const QString none(40, u'0'), one(40, u'1'), two(40, u'2');
    // A raw entry packs old mode, new mode, old object, new object and status into one field that
    // starts with a colon; the paths follow as in the short form.
    const QList<FileChange> raw = GitParser::parseNameStatus(
        nulTerminated({":100644 100644 " + one + " " + two + " R086", "old.txt", "new.txt",
                       ":000000 160000 " + none + " " + one + " A", "sub"}),
        numstat);
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(
        raw[0],
        (FileChange{ChangeStatus::Renamed, "new.txt", "old.txt", 1, 2, {"100644", one}, {"100644", two}}));
    EXPECT_EQ(raw[1], (FileChange{ChangeStatus::Added,
                                  "sub",
                                  std::nullopt,
                                  std::nullopt,
                                  std::nullopt,
                                  {"000000", none},
                                  {"160000", one}}));
    // The mode decides both: 000000 means that the file is absent on that side, and 160000 is
    // git's mode for a submodule.
    EXPECT_FALSE(raw[1].oldSide.exists());
    EXPECT_TRUE(raw[1].newSide.isSubmodule());

    // A listing cut after a status field, or after a rename's old path, keeps the changes before it.
    for (const QString& cut :
         {nulTerminated({"M", "a.txt", "D"}), nulTerminated({"M", "a.txt", "R090", "old"}),
          nulTerminated({"M", "a.txt"}) + "M"}) {
        // The last of the three inputs ends in a status without its terminator. In each of them
        // only a.txt is complete.
        const QList<FileChange> partial = GitParser::parseNameStatus(cut, u"");
        ASSERT_EQ(partial.size(), 1);
        EXPECT_EQ(partial[0].path, "a.txt");
    }
}

TEST(DiffParserTest, ReadsRealGitOutput) {
    TempRepo repo;
    // Its contents stay the same through the move below, so git's rename detection pairs the old
    // and the new path.
    repo.write("rn.txt", "some content that makes the rename detectable\n");
    repo.write("edit.txt", "one\ntwo\nthree\n");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. That byte also makes git treat the file as binary.
    repo.write("bin.dat", QByteArray("\0\1\2", 3));
    const QString base = repo.commit("base");
    // git mv doesn't create the target directory, so it has to be there first.
    QDir(repo.path()).mkpath("r\u00f6 b");
    repo.git({"mv", "rn.txt", "r\u00f6 b/n.txt"});
    repo.write("edit.txt", "one\n2\nthree\nfour\n");
    repo.write("bin.dat", QByteArray("\0\3\2", 3));
    // A directory name ending in " b" puts " b/" inside the path, the hard case for splitting a
    // header.
    repo.write("x b/y.txt", "new\n");
    const QString head = repo.commit("change");

    // Both runs use the same commits and rename option, so that the paths in the counts match
    // those in the list of changes.
    const QList<FileChange> changes = GitParser::parseNameStatus(
        repo.git({"-c", "core.quotepath=off", "diff-tree", "-r", "-M", "--name-status", "-z", base, head}),
        repo.git({"-c", "core.quotepath=off", "diff-tree", "-r", "-M", "--numstat", "-z", base, head}));
    QStringList described;
    // The status is printed as its enum number, so reordering ChangeStatus changes the expected
    // strings. A dash stands for a missing old path or count.
    for (const FileChange& c : changes)
        described << QString("%1 %2 %3 %4 %5")
                         .arg(int(c.status))
                         .arg(c.path, c.oldPath.value_or("-"))
                         .arg(c.additions ? QString::number(*c.additions) : "-",
                              c.deletions ? QString::number(*c.deletions) : "-");
    // edit.txt has two lines added and one removed, as "two" became "2" and "four" is new. The
    // moved file counts 0 and 0, while the binary one has no counts.
    EXPECT_EQ(described, (QStringList{"1 bin.dat - - -", "1 edit.txt - 2 1",
                                      QStringLiteral("3 r\u00f6 b/n.txt rn.txt 0 0"), "0 x b/y.txt - 1 0"}));

    // Git quotes non-ASCII paths in diff headers unless told otherwise, as GitHub's diffs do.
    const QString diff = repo.git({"-c", "core.quotepath=on", "diff", "--color=never", base, head});
    const QHash<QString, QList<DiffLine>> files = GitParser::parseDiffByFile(diff);
    EXPECT_EQ(QSet<QString>(files.keyBegin(), files.keyEnd()),
              (QSet<QString>{"bin.dat", "edit.txt", QStringLiteral("r\u00f6 b/n.txt"), "x b/y.txt"}));
    // Skips the four file header lines, whose index line holds object names that would be awkward
    // to spell out.
    EXPECT_EQ(describe(files["edit.txt"]).mid(4),
              (QStringList{"H . . @@ -1,3 +1,4 @@", "C 1 1 one", "D 2 . two", "A . 2 2", "C 3 3 three",
                           "A . 4 four"}));
    // The section of a binary file ends in git's note that the files differ, as there are no
    // hunks.
    EXPECT_EQ(files["bin.dat"].last().kind, Kind::Meta);
}
