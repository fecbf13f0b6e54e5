/*
 * Feeds GitParser both hand-built records and the output of a real git, and compares the status
 * items and stashes it reads. Hand-built input is made with nulTerminated, which gives the
 * NUL-separated shape git prints, while TempRepo supplies the real output. Status items are turned
 * into short lines by describe, so one comparison covers the area, path, status, original path and
 * deleting side of a whole list. Stashes are compared field by field.
 */
#include "git/GitParser.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "support/TextFixtures.h"

#include <gtest/gtest.h>

namespace {
using Area = WorkingCopyItem::Area;

// "id status original" per item, e.g. "staged-new.txt R old.txt".
QStringList describe(const QList<WorkingCopyItem>& items) {
    // An item staged as a rename of old.txt reads "staged-new.txt R <- old.txt"; the optional
    // parts appear only when the item has them.
    QStringList lines;
    for (const WorkingCopyItem& item : items) {
        // Indexed by the numeric value of the status, so the letters must stay in the order of the
        // enumerators.
        static const char* letters = "AMDRCTU?X";
        QString line = item.id() + " " + QChar(letters[int(item.status)]);
        if (item.originalPath)
            line += " <- " + *item.originalPath;
        if (item.deletedBy)
            line += *item.deletedBy == WorkingCopyItem::Side::Us ? " deleted by us" : " deleted by them";
        lines << line;
    }
    return lines;
}

} // namespace

// An entry is two letters, a space and a path. The first letter speaks for the staged side and the
// second for the work tree, and each that is not blank gives an item, staged first: "MM a.txt"
// gives two. Conflicts, untracked and ignored entries are the exceptions, with one item, one item
// and none.
TEST(StatusParserTest, ReadsPorcelainEntries) {
    struct Case {
        const char* name;
        // One string per NUL-terminated field, so a rename or copy takes two: the new path with
        // its letters, then the bare source path.
        QStringList entries;
        QStringList expected;
    };
    // If the source path were not consumed with its rename, it would be read as an entry and could
    // shift what follows. A rename at the end of the input has no source and still gives an item,
    // without an original path. Entries too short to hold a path are passed over, and reading goes
    // on with the next one.
    const QList<Case> cases{
        {"rename", {"R  new.txt", "old.txt"}, {"staged-new.txt R <- old.txt"}},
        {"rename then modified",
         {"RM new.txt", "old.txt"},
         {"staged-new.txt R <- old.txt", "unstaged-new.txt M"}},
        {"copy",
         {"C  copy.txt", "orig.txt", " M other"},
         {"staged-copy.txt C <- orig.txt", "unstaged-other M"}},
        {"both areas", {"MM a.txt"}, {"staged-a.txt M", "unstaged-a.txt M"}},
        {"untracked", {"?? new dir/n.txt"}, {"untracked-new dir/n.txt ?"}},
        {"ignored", {"!! build/x.o"}, {}},
        // Each conflict once, unresolved in the work tree, whatever its two letters.
        {"unmerged",
         {"UU c.txt", "AA d.txt", "DU e.txt", "UD f.txt", "DD g.txt", "AU h.txt", "UA i.txt", "M  j.txt"},
         {"unstaged-c.txt U", "unstaged-d.txt U", "unstaged-e.txt U deleted by us",
          "unstaged-f.txt U deleted by them", "unstaged-g.txt U", "unstaged-h.txt U", "unstaged-i.txt U",
          "staged-j.txt M"}},
        {"deleted and added",
         {"D  gone.txt", "A  fresh.txt", " D wt.txt", " T link"},
         {"staged-gone.txt D", "staged-fresh.txt A", "unstaged-wt.txt D", "unstaged-link T"}},
        {"rename cut short", {"M  a.txt", "R  new.txt"}, {"staged-a.txt M", "staged-new.txt R"}},
        {"short entries skipped", {"M ", "", "MMx", " M b"}, {"unstaged-b M"}},
        {"odd letters", {"XY path"}, {"staged-path X", "unstaged-path X"}},
        // Git also writes the source path after a work-tree rename (an intent-to-add file
        // renamed in the work tree); it must not turn into items of its own.
        {"work-tree rename",
         {" R new.txt", "old.txt", " M after.txt"},
         {"unstaged-new.txt R", "unstaged-after.txt M"}},
        {"work-tree copy", {" C dup.txt", "src.txt"}, {"unstaged-dup.txt C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(GitParser::parseStatus(nulTerminated(c.entries))), c.expected) << c.name;
    // The last entry needs no terminator.
    EXPECT_EQ(describe(GitParser::parseStatus(u"R  new.txt")), (QStringList{"staged-new.txt R"}));
    EXPECT_TRUE(GitParser::parseStatus(u"").isEmpty());
}

TEST(StatusParserTest, ReadsRealStatus) {
    TempRepo repo;
    repo.write("old.txt", "content that is long enough to be found as a rename\n");
    repo.write("both.txt", "one\n");
    repo.write("del.txt", "bye\n");
    repo.commit("base");
    repo.git({"mv", "old.txt", "nëw name.txt"});
    // Staged with one content and then changed again, so the file shows up in both areas.
    repo.write("both.txt", "two\n");
    repo.git({"add", "both.txt"});
    repo.write("both.txt", "three\n");
    // Deleted only in the work tree, so the deletion is expected as unstaged.
    repo.remove("del.txt");
    repo.write("ünïcode/dir/file -x.txt", "u\n");

    // With -z git prints paths unquoted, ends them with NUL and puts the new name of a rename
    // before the old one, which is the order the parser relies on.
    const QString output =
        repo.git({"-c", "core.quotepath=off", "status", "--porcelain=v1", "-z", "--untracked-files=all"});
    EXPECT_EQ(describe(GitParser::parseStatus(output)),
              (QStringList{"staged-both.txt M", "unstaged-both.txt M", "unstaged-del.txt D",
                           "staged-nëw name.txt R <- old.txt", "untracked-ünïcode/dir/file -x.txt ?"}));
}

TEST(StatusParserTest, ReadsRealWorkTreeRenameOfIntentToAddFile) {
    TempRepo repo;
    repo.write("old.txt", "hello world, content long enough to match\n");
    repo.commit("base");
    // Moved behind git's back, so the index still lists old.txt.
    QFile::rename(repo.filePath("old.txt"), repo.filePath("new.txt"));
    // Records the path without its content. Git then pairs it with the missing old.txt as a rename
    // in the work tree, not a staged one.
    repo.git({"add", "-N", "new.txt"});

    const QString output = repo.git({"status", "--porcelain=v1", "-z", "--untracked-files=all"});
    // Stops here if git prints something else, so a changed format is not mistaken for a parser
    // error.
    ASSERT_EQ(output, nulTerminated({" R new.txt", "old.txt"})); // the shape this Git prints
    EXPECT_EQ(describe(GitParser::parseStatus(output)), (QStringList{"unstaged-new.txt R"}));
}

TEST(StashParserTest, ReadsStashRecords) {
    // A control character inside the message is plain text and must survive, as must a line break.
    const QString us = QString(QChar(0x1F));
    // Hashes of 40 and of 64 digits are both accepted.
    const QString h1(40, 'a'), h2(40, 'b'), h3(64, 'c');
    // Four NUL-terminated fields each; a malformed hash or selector drops only its own record.
    const QString text = nulTerminated({h1, "stash@{0}", "1700000000", "On main: wip" + us + "with\nlines"}) +
                         nulTerminated({h2, "stash@{1}", "soon", "WIP on main"}) +
                         nulTerminated({"", "stash@{2}", "1", "no hash"}) +
                         nulTerminated({h1.toUpper(), "stash@{3}", "1", "not a hash"}) +
                         nulTerminated({h2, "refs/stash", "1", "not a selector"}) +
                         nulTerminated({h3, "stash@{4}", "", ""}) + nulTerminated({h1, "stash@{5}"});
    const QList<Stash> stashes = GitParser::parseStashes(text);
    // Seven records go in and four are dropped: an empty hash, one in capitals, a selector without
    // its number, and a last record with only two fields.
    ASSERT_EQ(stashes.size(), 3);
    EXPECT_EQ(stashes[0], (Stash{h1, "stash@{0}", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                                 "On main: wip" + us + "with\nlines"}));
    // "soon" is not a number, so the date falls back to the epoch and the record is kept.
    EXPECT_EQ(stashes[1].date, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(stashes[1].message, "WIP on main");
    // Found intact after three dropped records, so the reader stayed in step with the four-field
    // groups. Its date and message are empty, which is allowed.
    EXPECT_EQ(stashes[2].hash, h3);
    EXPECT_EQ(stashes[2].name, "stash@{4}");

    // One record alone: the last terminator is optional, and the message keeps any further NUL.
    const auto one =
        Stash::fromRecord(QStringList{h1, "stash@{0}", "1", "a"}.join(QChar(u'\0')) + QChar(u'\0') + "b");
    ASSERT_TRUE(one);
    // The message is everything after the third NUL, so "a", NUL and "b" stay together.
    EXPECT_EQ(one->message, QString("a") + QChar(u'\0') + "b");
    // Three fields lack the message, and the result is empty.
    EXPECT_FALSE(Stash::fromRecord(QStringList{h1, "stash@{0}", "1"}.join(QChar(u'\0'))));
}

TEST(StashParserTest, ReadsRealStashList) {
    TempRepo repo;
    repo.commitFile("a.txt", "a\n", "base");
    repo.write("a.txt", "changed\n");
    repo.git({"stash", "push", "-q", "-m", "first — äö"});
    repo.write("a.txt", "again\n");
    // Without -m git writes its own "WIP on main" message; the newest stash takes index 0 and
    // moves the first one to 1.
    repo.git({"stash", "push", "-q"});

    // The list is printed with the parser's own format arguments, so the fields and their order
    // match what it splits.
    const QList<Stash> stashes =
        GitParser::parseStashes(repo.git(QStringList{"stash", "list"} + GitParser::stashFormatArguments()));
    ASSERT_EQ(stashes.size(), 2);
    EXPECT_EQ(stashes[0].name, "stash@{0}");
    EXPECT_EQ(stashes[0].hash, repo.git({"rev-parse", "stash@{0}"}).trimmed());
    // Only the start is compared, because git adds the commit's short hash and subject.
    EXPECT_TRUE(stashes[0].message.startsWith("WIP on main"));
    EXPECT_EQ(stashes[1].name, "stash@{1}");
    EXPECT_EQ(stashes[1].message, "On main: first — äö");
    // An exact date can be expected only because the repository's commits are made at a fixed
    // time.
    EXPECT_EQ(stashes[1].date, QDateTime::fromString("2024-03-15T12:00:00Z", Qt::ISODate));
}
