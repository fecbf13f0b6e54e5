/*
 * Feeds the model commit and stash texts that contain the bytes 0x1F and 0x1E and checks that they
 * come back as plain text. The first test writes a raw commit object, moves main to it and
 * compares both the history row and the commit detail with the fields put in. The second does the
 * same for a stash message. A reader that split git's output on these bytes would show extra rows
 * or fields moved out of place.
 */
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <gtest/gtest.h>

namespace {

// Separator bytes a commit may hold, and a whole made-up history record built from them.
const QString us = QString(QChar(0x1F));
// These constants are initialized in the order written, so us, rs and fakeHash must stay above
// inventedRecord, which is built from them.
const QString rs = QString(QChar(0x1E));
const QString fakeHash = QString(40, u'f');
// The rs at each end would cut this text out as a record of its own, and the doubled us leaves an
// empty field after the hash. It contains no newline, so in a commit message it remains part of
// the subject.
const QString inventedRecord = rs + fakeHash + us + us + QStringLiteral("Mallory") + us +
                               QStringLiteral("m@example.com") + us + QStringLiteral("1600000000") + us +
                               QStringLiteral("Mallory") + us + QStringLiteral("m@example.com") + us +
                               QStringLiteral("1600000000") + us + QStringLiteral("tag: refs/tags/v9.9") +
                               us + fakeHash + us + QStringLiteral("Invented commit") + rs;

// Writes a commit object whose author name and message hold the separators, and puts main on it.
QString commitCraftedObject(const TempRepo& repo, const QString& parent) {
    // Reusing the parent's tree means the new commit changes no files.
    const QString tree =
        repo.git({QStringLiteral("rev-parse"), parent + QStringLiteral("^{tree}")}).trimmed();
    // Header lines, a blank line, then the message, as git stores a commit. The author name holds
    // one separator and the committer name the other, and the two times differ by 100 seconds so
    // that swapped fields would be noticed.
    const QByteArray object = "tree " + tree.toUtf8() + "\nparent " + parent.toUtf8() + "\nauthor Ev" +
                              us.toUtf8() + "e <e@example.com> 1700000000 +0000\ncommitter Ev" + rs.toUtf8() +
                              "e <e@example.com> 1700000100 +0000\n\nReal subject" + inventedRecord.toUtf8() +
                              "\n\nReal body" + us.toUtf8() + "with" + rs.toUtf8() + "bytes\n";
    // -w stores the object as well as printing its hash. The text goes in through standard input
    // with its separator bytes intact.
    const QString hash = repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"),
                                   QStringLiteral("commit"), QStringLiteral("-w"), QStringLiteral("--stdin")},
                                  object)
                             .trimmed();
    // Moves the branch without a checkout. The work tree still matches because both commits share
    // one tree.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), hash});
    return hash;
}

} // namespace

TEST(ForgedRecords, CommitTextAddsNoHistoryRowsAndShiftsNoFields) {
    TempRepo repo;
    const QString base = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    const QString crafted = commitCraftedObject(repo, base);
    auto model = makeModel(repo);
    await(model->reloadAll());

    QStringList hashes;
    for (const Commit& commit : model->commits())
        hashes << commit.hash;
    // Exactly two rows, newest first. A row for fakeHash would mean the message had been split
    // into records.
    ASSERT_EQ(hashes, (QStringList{crafted, base}));
    const Commit& row = model->commits().first();
    EXPECT_EQ(row.authorName, QStringLiteral("Ev") + us + QStringLiteral("e"));
    EXPECT_EQ(row.authorEmail, QStringLiteral("e@example.com"));
    EXPECT_EQ(row.authorDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(row.committerName, QStringLiteral("Ev") + rs + QStringLiteral("e"));
    EXPECT_EQ(row.committerDate, QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC));
    EXPECT_EQ(row.parents, QStringList{base});
    // The subject is the message's entire first line, invented record included.
    EXPECT_EQ(row.subject, QStringLiteral("Real subject") + inventedRecord);
    for (const Commit& commit : model->commits())
        for (const GitRef& ref : commit.refs)
            EXPECT_NE(ref.name, QStringLiteral("v9.9"));

    // The commit detail reads the same fields and the whole message.
    const Commit detail = await(model->loadCommit(crafted));
    EXPECT_EQ(detail.hash, crafted);
    EXPECT_EQ(detail.authorName, row.authorName);
    EXPECT_EQ(detail.committerName, row.committerName);
    EXPECT_EQ(detail.treeHash, row.treeHash);
    EXPECT_EQ(detail.subject, row.subject);
    // The body is the message from the subject onward, without the newline that ends the object.
    EXPECT_EQ(detail.body, QStringLiteral("Real subject") + inventedRecord + QStringLiteral("\n\nReal body") +
                               us + QStringLiteral("with") + rs + QStringLiteral("bytes"));
}

TEST(ForgedRecords, StashMessagesKeepTheirSeparators) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    // git stash needs an uncommitted change, or it saves nothing.
    repo.write(QStringLiteral("a.txt"), "changed\n");
    // Imitates a hash and a stash name between separators. If the message were split, the stash
    // could show up as "stash@{7}" instead of "stash@{0}".
    const QString message = QStringLiteral("wip") + us + fakeHash + us + QStringLiteral("stash@{7}") + rs;
    repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
              message});
    auto model = makeModel(repo);
    await(model->reloadAll());

    ASSERT_EQ(model->stashes().size(), 1);
    const Stash& stash = model->stashes().first();
    EXPECT_EQ(stash.hash, repo.git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")}).trimmed());
    EXPECT_EQ(stash.name, QStringLiteral("stash@{0}"));
    // git itself puts "On main: " before a message given with -m.
    EXPECT_EQ(stash.message, QStringLiteral("On main: ") + message);
}
