/*
 * Reads file trees through git and pull request diffs through a scripted gh, and checks how both
 * are broken down by file. The first test commits real files to a temporary repository, lists one
 * revision and compares the object ids with what git itself reports. The second feeds a fixed diff
 * through the fake gh and looks at the command line sent as well as the parsed result. In both, a
 * failed command must reach the caller as a GitError thrown out of await.
 */
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitHubCLI.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

TEST(FileTreeClientTest, ListsTheTreeOfARevision) {
    TempRepo repo;
    repo.write("README.md", "r\n");
    repo.write("src/util/a.c", "a\n");
    repo.write(QStringLiteral("d\u00f6cs/t\u00e4b\tname.md"), "x\n");
    repo.write("notes.txt", "n\n");
    // The id is kept before README.md is removed, so the listing below has to come from this older
    // revision and not from HEAD or the work tree.
    const QString first = repo.commit("first");
    repo.remove("README.md");
    repo.commit("second");

    const GitClient client(repo.path());
    const GitClient::FileTree tree = await(client.fileTree(first));
    // An assertion that stops the test, because the lines below index into the list. Folders come
    // before files, and case does not count: notes.txt precedes README.md although uppercase sorts
    // first in ASCII.
    ASSERT_EQ(tree.nodes.size(), 4);
    EXPECT_EQ(tree.nodes[0].name, QStringLiteral("d\u00f6cs"));
    EXPECT_EQ(tree.nodes[1].name, "src");
    EXPECT_EQ(tree.nodes[2].name, "notes.txt");
    EXPECT_EQ(tree.nodes[3].name, "README.md");
    EXPECT_EQ((*tree.nodes[1].children)[0].path, "src/util");
    EXPECT_EQ(tree.paths, (QSet<QString>{"README.md", "src/util/a.c",
                                         QStringLiteral("d\u00f6cs/t\u00e4b\tname.md"), "notes.txt"}));

    // Each file comes with its object id, the path (tab and all) as git wrote it.
    const QString tabbed = QStringLiteral("d\u00f6cs/t\u00e4b\tname.md");
    EXPECT_EQ(tree.blobs.size(), tree.paths.size());
    // "revision:path" makes rev-parse print the id of the blob at that path, which gives a value
    // to compare with that does not pass through the client.
    EXPECT_EQ(tree.blobs.value(tabbed), repo.git({"rev-parse", first + u':' + tabbed}).trimmed());
    EXPECT_EQ(tree.blobs.value("src/util/a.c"), repo.git({"rev-parse", first + ":src/util/a.c"}).trimmed());

    EXPECT_FALSE(await(client.fileTree("HEAD")).paths.contains("README.md"));
    EXPECT_THROW(await(client.fileTree("no-such-revision")), GitError);
}

TEST(FileTreeClientTest, FetchesAPullRequestDiffPerFile) {
    FakeGh gh;
    // The second header is in git's quoted form: \303\244 are the two UTF-8 bytes of ä in octal,
    // so the key must come out as tä.txt, without quotes or the b/ prefix.
    gh.reply("pr diff 42", "diff --git a/a.txt b/a.txt\n@@ -1 +1 @@\n-x\n+y\n"
                           "diff --git \"a/t\\303\\244.txt\" \"b/t\\303\\244.txt\"\n@@ -0,0 +1 @@\n+z\n");
    gh.reply("pr diff 7", "", 1, "no pull requests found for branch\n");
    const GitHubCLI cli(gh.executable(), gh.directory());

    const QHash<QString, QList<DiffLine>> files = await(cli.pullRequestDiff(42));
    EXPECT_EQ(gh.runs().value(0), (QStringList{"pr", "diff", "42", "--color=never"}));
    EXPECT_EQ(QSet<QString>(files.keyBegin(), files.keyEnd()),
              (QSet<QString>{"a.txt", QStringLiteral("t\u00e4.txt")}));
    // The section for a.txt has four raw lines: the diff header, the hunk header, -x and +y. The
    // text of an added line is stored without its plus sign, hence "z" below.
    EXPECT_EQ(files["a.txt"].size(), 4);
    EXPECT_EQ(files[QStringLiteral("t\u00e4.txt")].last().text, "z");

    try {
        await(cli.pullRequestDiff(7));
        ADD_FAILURE() << "a failed run must throw";
    } catch (const GitError& error) {
        EXPECT_TRUE(error.message().contains("no pull requests found")) << error.message().toStdString();
    }
}
