/*
 * Checks the way from log text to commits: a single record, a run of records, and the decoration
 * and date fields on their own. The helpers build a record of eleven fields, and tests then
 * overwrite one field by its index or add the message as a twelfth. The last test feeds the parser
 * real output, asked for with the parser's own format arguments, so that the format and its
 * reading are checked against each other.
 */
#include "git/GitParser.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "support/TextFixtures.h"

#include <gtest/gtest.h>

namespace {
// Taken from the parser, so the records built here use the separator it splits on.
const QChar nul = GitParser::fieldTerminator;

// A full object name made of one repeated hexadecimal digit.
QString h(char digit) {
    return QString(40, QLatin1Char(digit));
}

// Every field gets a terminator, the last one included; a plain join leaves that one off.
QString fields(const QStringList& values) {
    return nulTerminated(values);
}

// The order is what the parser counts on: 0 hash, 1 parents, 2 to 4 author, 5 to 7 committer, 8
// decorations, 9 tree, 10 subject. Tests that change a field use these indexes.
QStringList historyFields(const QString& hash, const QString& parents = {},
                          const QString& subject = "subject") {
    return {hash, parents, "Ann",  "ann@example.com", "1700000000", "Cid", "cid@example.com", "1700000100",
            "",   h('e'),  subject};
}

QDateTime utc(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Puts the name and the number of the kind in one text, as in "main(1)" for a local branch, so
// that one comparison covers names, kinds and order.
QStringList refNames(const QList<GitRef>& refs) {
    QStringList names;
    for (const GitRef& ref : refs)
        names << ref.name + "(" + QString::number(int(ref.kind)) + ")";
    return names;
}
} // namespace

TEST(LogParserTest, ReadsEveryFieldOfARecord) {
    QStringList values = historyFields(h('a'), h('1') + " " + h('2'), "  Fix the thing\n");
    values[8] = "HEAD -> refs/heads/main, tag: refs/tags/v1";
    const auto commit = Commit::fromLogRecord(fields(values));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->hash, h('a'));
    EXPECT_EQ(commit->parents, (QStringList{h('1'), h('2')}));
    EXPECT_EQ(commit->authorName, "Ann");
    EXPECT_EQ(commit->authorEmail, "ann@example.com");
    EXPECT_EQ(commit->authorDate, utc(1700000000));
    EXPECT_EQ(commit->committerName, "Cid");
    EXPECT_EQ(commit->committerEmail, "cid@example.com");
    EXPECT_EQ(commit->committerDate, utc(1700000100));
    // "HEAD -> refs/heads/main" stands for two refs, HEAD and the branch it is on.
    EXPECT_EQ(refNames(commit->refs), (QStringList{"HEAD(0)", "main(1)", "v1(2)"}));
    EXPECT_EQ(commit->treeHash, h('e'));
    EXPECT_EQ(commit->subject, "  Fix the thing"); // newlines go, leading spaces stay
    // Eleven fields carry no message, so the body is empty, not absent.
    EXPECT_EQ(commit->body, "");
}

TEST(LogParserTest, RecordShapes) {
    // Too few fields or no hash: no commit.
    EXPECT_FALSE(Commit::fromLogRecord(fields(historyFields(h('a')).mid(0, 10))));
    EXPECT_FALSE(Commit::fromLogRecord(fields(historyFields(""))));
    EXPECT_FALSE(Commit::fromLogRecord(u""));
    // The hash fields must be full object names, as git prints them (SHA-1 or SHA-256).
    for (const QString& bad : {QString("abc123"), h('A'), h('a').left(39), h('a') + "0", QString(40, 'g')}) {
        // Each bad name is tried as hash, as the only parent and as tree; one bad field is enough
        // to reject the whole record.
        EXPECT_FALSE(Commit::fromLogRecord(fields(historyFields(bad)))) << bad.toStdString();
        EXPECT_FALSE(Commit::fromLogRecord(fields(historyFields(h('a'), bad)))) << bad.toStdString();
        QStringList badTree = historyFields(h('a'));
        badTree[9] = bad;
        EXPECT_FALSE(Commit::fromLogRecord(fields(badTree))) << bad.toStdString();
    }
    // The tree here still has 40 digits, so each name is judged by itself and the lengths need not
    // agree within a record.
    EXPECT_EQ(Commit::fromLogRecord(fields(historyFields(QString(64, 'b'))))->hash, QString(64, 'b'));

    // A root commit has no parents; doubled spaces make no empty parent.
    EXPECT_TRUE(Commit::fromLogRecord(fields(historyFields(h('a'), "")))->parents.isEmpty());
    EXPECT_EQ(
        Commit::fromLogRecord(fields(historyFields(h('a'), " " + h('1') + "  " + h('2') + " ")))->parents,
        (QStringList{h('1'), h('2')}));

    // The twelfth field is the whole message, trimmed; the split stops there.
    QStringList withBody = historyFields(h('a'));
    // The message contains a terminator of its own, which must stay in the text and not start a
    // thirteenth field.
    withBody << QString("\n  Subject\n\nBody") + nul + "more \n\n";
    const auto commit = Commit::fromLogRecord(fields(withBody));
    ASSERT_TRUE(commit);
    // Only the two ends are trimmed; the blank line and the terminator inside remain.
    EXPECT_EQ(commit->body, QString("Subject\n\nBody") + nul + "more");
    // The last terminator is optional; other fields are never trimmed.
    QStringList spaced = historyFields(h('a'));
    spaced[2] = " Ann ";
    EXPECT_EQ(Commit::fromLogRecord(spaced.join(nul))->authorName, " Ann ");
}

TEST(LogParserTest, SecondsFields) {
    // The fields hold seconds and the results milliseconds, so "1.5" gives 1500 and "1e3" gives
    // 1000000. Text that is not a plain finite number gives the epoch instead of an invalid date;
    // this includes surrounding spaces, hexadecimal, and 1e400, which is too large for a double.
    const QList<std::pair<QString, qint64>> cases{
        {"1700000000", 1700000000000},
        {"1.5", 1500},
        {"-1", -1000},
        {"1e3", 1000000},
        {"", 0},
        {" 5", 0},
        {"5 ", 0},
        {"5x", 0},
        {"nan", 0},
        {"inf", 0},
        {"0x10", 0},
        {"1e400", 0},
    };
    for (const auto& [field, ms] : cases)
        EXPECT_EQ(GitParser::dateFromSecondsField(field), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC))
            << field.toStdString();
}

TEST(LogParserTest, SplitsHistoryIntoRecords) {
    // Every record is 11 fields long: one with a malformed hash is skipped without moving the others,
    // and an unfinished record at the end is none.
    const QString text = fields(historyFields(h('1'), h('2'))) + fields(historyFields(h('2'), h('3'))) +
                         fields(historyFields("not a hash", h('4'))) + fields(historyFields(h('4'))) +
                         fields(historyFields(h('5')).mid(0, 10));
    // The text holds 54 fields: four records of eleven and ten left over. Stepping by count keeps
    // the fourth record in place although the third is dropped.
    const QList<Commit> commits = GitParser::parseLog(text);
    QStringList hashes;
    for (const Commit& c : commits)
        hashes << c.hash;
    EXPECT_EQ(hashes, (QStringList{h('1'), h('2'), h('4')}));
    EXPECT_TRUE(GitParser::parseLog(u"").isEmpty());
    EXPECT_TRUE(GitParser::parseLog(u"\n").isEmpty());
}

TEST(LogParserTest, Decorations) {
    // Refs are sorted by kind, and within a kind they keep git's order, so b stays before a and v2
    // before v1. The remote's HEAD and the stash are left out. Names outside the known folders get
    // kind 4 and lose only "refs/", and empty entries are skipped.
    const QList<std::pair<QString, QStringList>> cases{
        {"HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, tag: refs/tags/1.0",
         {"HEAD(0)", "main(1)", "1.0(2)", "origin/main(3)"}},
        {"HEAD, refs/stash", {"HEAD(0)"}},
        {"refs/notes/commits, refs/heads/b, refs/heads/a", {"b(1)", "a(1)", "notes/commits(4)"}},
        {"tag: refs/tags/v2, refs/remotes/up/x, tag: refs/tags/v1, HEAD -> refs/heads/dev",
         {"HEAD(0)", "dev(1)", "v2(2)", "v1(2)", "up/x(3)"}},
        {"", {}},
        {", , refs/heads/x", {"x(1)"}},
        {"grafted", {"grafted(4)"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(refNames(GitParser::parseDecorations(text)), expected) << text.toStdString();

    const QList<GitRef> refs = GitParser::parseDecorations(u"HEAD -> refs/heads/main");
    // HEAD has the same text as full and short name, while a branch keeps its full ref name beside
    // the short one.
    EXPECT_EQ(refs[0], (GitRef{"HEAD", "HEAD", RefKind::Head}));
    EXPECT_EQ(refs[1], (GitRef{"refs/heads/main", "main", RefKind::LocalBranch}));
}

TEST(LogParserTest, ReadsRealHistoryAndShow) {
    TempRepo repo;
    // The non-ASCII subject goes through git and back, so a wrong text encoding on either way
    // would show below.
    const QString root = repo.commitFile("a.txt", "a\n", "Erster Eintrag — äöü");
    repo.git({"switch", "-q", "-c", "side"});
    const QString side = repo.commitFile("b.txt", "b\n", "Side work");
    repo.git({"switch", "-q", "main"});
    repo.commitFile("c.txt", "c\n", "Main work");
    // main has gained a commit since side forked, so this is a true merge with two parents.
    repo.git({"merge", "-q", "--no-ff", "-m", "Merge side\n\nWith a body line.\n", "side"});
    repo.git({"tag", "v1.0"});
    const QString merge = repo.head();

    const QString output =
        repo.git(QStringList{"log", "--date-order", "--decorate=full"} + GitParser::historyFormatArguments() +
                 QStringList{"-n", "5001", "--branches", "--remotes", "--tags", "HEAD", "--"});
    const QList<Commit> commits = GitParser::parseLog(output);
    // The first commit, one on each branch, and the merge.
    ASSERT_EQ(commits.size(), 4);
    EXPECT_EQ(commits[0].hash, merge);
    EXPECT_EQ(commits[0].parents.size(), 2);
    // Git lists the branch merged into first, so the merged side is the second parent.
    EXPECT_EQ(commits[0].parents[1], side);
    EXPECT_EQ(refNames(commits[0].refs), (QStringList{"HEAD(0)", "main(1)", "v1.0(2)"}));
    EXPECT_EQ(commits[0].subject, "Merge side");
    // The history format leaves out the message, even though this commit has one; the show format
    // below brings it.
    EXPECT_EQ(commits[0].body, "");
    // rev-parse ends its output with a newline, which the parsed hash does not have.
    EXPECT_EQ(commits[0].treeHash, repo.git({"rev-parse", "HEAD^{tree}"}).trimmed());
    EXPECT_EQ(commits[0].committerDate, QDateTime::fromString("2024-03-15T12:00:00Z", Qt::ISODate));
    EXPECT_EQ(commits[0].authorName, "Test Author");
    EXPECT_EQ(commits[0].committerEmail, "committer@example.com");
    // The first commit comes last even if dates are equal, because date order shows children
    // before their parents.
    EXPECT_EQ(commits.last().hash, root);
    EXPECT_TRUE(commits.last().parents.isEmpty());
    EXPECT_EQ(commits.last().subject, "Erster Eintrag — äöü");

    // -s suppresses the diff, which would otherwise follow the message and end up in the body.
    const auto shown =
        Commit::fromLogRecord(repo.git(QStringList{"show", "-s", "--decorate=full"} +
                                       GitParser::commitFormatArguments() + QStringList{merge}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->hash, merge);
    EXPECT_EQ(shown->body, "Merge side\n\nWith a body line.");
}
