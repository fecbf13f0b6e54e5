/*
 * Feeds Git ref names and rows to the parser and checks what the sidebar lists receive. Two tests
 * take single values, a full ref name or an upstream tracking text; the others pass whole outputs
 * to GitParser::parseRefs. A full row there has four tab-separated fields: current marker, full
 * ref name, upstream and tracking text. The last test takes its rows from a real repository, so
 * its format string has to produce that same field order.
 */
#include "git/GitParser.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "support/TextFixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(RefParserTest, ClassifiesFullNames) {
    struct Case {
        QString fullName;
        std::optional<std::pair<QString, RefKind>> expected;
    };
    // An empty expectation means the ref is dropped. Under refs/remotes the last path part
    // decides: origin/feature/HEAD goes, origin/HEADS stays. refs/stash is matched whole, so
    // refs/stashes is an ordinary ref that just loses its refs/ prefix.
    const QList<Case> cases{
        {"refs/heads/feature/x", {{"feature/x", RefKind::LocalBranch}}},
        {"refs/tags/v1.0", {{"v1.0", RefKind::Tag}}},
        {"refs/remotes/origin/main", {{"origin/main", RefKind::RemoteBranch}}},
        {"refs/remotes/origin/HEAD", std::nullopt},
        {"refs/remotes/origin/feature/HEAD", std::nullopt},
        {"refs/remotes/origin/HEADS", {{"origin/HEADS", RefKind::RemoteBranch}}},
        {"refs/stash", std::nullopt},
        {"refs/stashes", {{"stashes", RefKind::Other}}},
        {"refs/notes/commits", {{"notes/commits", RefKind::Other}}},
        {"HEAD", {{"HEAD", RefKind::Other}}},
        {"ORIG_HEAD", {{"ORIG_HEAD", RefKind::Other}}},
    };
    for (const Case& c : cases) {
        const auto ref = GitRef::fromFullName(c.fullName);
        // Stopping here on a mismatch keeps the lines below from reading an expectation that holds
        // no value.
        ASSERT_EQ(ref.has_value(), c.expected.has_value()) << c.fullName.toStdString();
        if (!ref)
            continue;
        EXPECT_EQ(ref->fullName, c.fullName);
        EXPECT_EQ(ref->name, c.expected->first);
        EXPECT_EQ(ref->kind, c.expected->second) << c.fullName.toStdString();
    }
}

TEST(RefParserTest, UpstreamTracking) {
    // The numbers are ahead, then behind. A count that does not parse or is too large stays 0
    // without spoiling the other, so "[ahead x, behind 4]" gives 0 and 4. A repeated part
    // overwrites the earlier one. "gone" counts just as the whole text, so next to "ahead 1" it is
    // ignored.
    const QList<std::pair<QString, GitParser::UpstreamTrack>> cases{
        {"[ahead 2, behind 1]", {2, 1, false}},
        {"[behind 3]", {0, 3, false}},
        {"[ahead 7]", {7, 0, false}},
        {"[gone]", {0, 0, true}},
        {"", {0, 0, false}},
        {"[ahead x, behind 4]", {0, 4, false}},
        {"[ahead 1 2]", {0, 0, false}},
        {"[[ahead  5]]", {5, 0, false}},
        {"[ahead 1, ahead 9]", {9, 0, false}},
        {"[ahead 99999999999999999999]", {0, 0, false}},
        {"gone", {0, 0, true}},
        {"[gone, ahead 1]", {1, 0, false}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GitParser::parseUpstreamTrack(text), expected) << text.toStdString();
}

TEST(RefParserTest, SortsRowsIntoListsAndTagsNewestFirst) {
    const QString text = "*\trefs/heads/main\torigin/main\t[ahead 2, behind 1]\n"
                         " \trefs/heads/dev\t\t\n"
                         " \trefs/heads/gone\torigin/gone\t[gone]\n"
                         " \trefs/remotes/origin/HEAD\t\t\n"
                         " \trefs/remotes/origin/main\t\t\n"
                         " \trefs/notes/commits\t\t\n"
                         " \trefs/tags/1.2\t\t\n"
                         " \trefs/tags/1.10\t\t\n"
                         " \trefs/tags/Beta\t\t\n"
                         " \trefs/tags/1.9\t\t\n"
                         " \trefs/tags/beta\t\t\n"
                         "\n"
                         "malformed-without-tab\n"
                         " \trefs/heads/short\n"
                         " \trefs/heads/tabs\tup/x\t[ahead 1]\textra\n";
    const GitParser::Refs refs = GitParser::parseRefs(text);
    // Branches keep the order of their rows, which the indexes below rely on: 0 main, 1 dev, 2
    // gone, 3 short, 4 tabs.
    EXPECT_EQ(refNames(refs.localBranches), (QStringList{"main", "dev", "gone", "short", "tabs"}));
    EXPECT_EQ(refNames(refs.remoteBranches), (QStringList{"origin/main"}));
    // Descending, case-insensitive and numeric; equal names keep their line order.
    EXPECT_EQ(refNames(refs.tags), (QStringList{"Beta", "beta", "1.10", "1.9", "1.2"}));

    const SidebarRef& main = refs.localBranches[0];
    EXPECT_TRUE(main.isCurrent);
    EXPECT_EQ(main.upstream, "origin/main");
    EXPECT_EQ(main.ahead, 2);
    EXPECT_EQ(main.behind, 1);
    EXPECT_FALSE(main.isUpstreamGone);
    EXPECT_FALSE(refs.localBranches[1].isCurrent);
    EXPECT_EQ(refs.localBranches[1].upstream, "");
    EXPECT_TRUE(refs.localBranches[2].isUpstreamGone);
    EXPECT_EQ(refs.localBranches[3].upstream, "");
    // The fourth field keeps any further tabs, which then read as no tracking.
    EXPECT_EQ(refs.localBranches[4].upstream, "up/x");
    EXPECT_EQ(refs.localBranches[4].ahead, 0);

    EXPECT_TRUE(GitParser::parseRefs(u"").localBranches.isEmpty());
}

TEST(RefParserTest, TagOrderIgnoresTheCLocale) {
    // Plain text order, descending, would give v9, v2, v10. The default locale is process-wide, so
    // it has to be in force while parseRefs runs.
    QLocale::setDefault(QLocale::c());
    const GitParser::Refs refs =
        GitParser::parseRefs(u" \trefs/tags/v2\n \trefs/tags/v10\n \trefs/tags/v9\n");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(refNames(refs.tags), (QStringList{"v10", "v9", "v2"}));
}

TEST(RefParserTest, ReadsRealForEachRef) {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo repo;
    repo.commitFile("a.txt", "a\n", "one");
    repo.git({"remote", "add", "origin", remote.path()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    // This commit comes after the push, so main is one ahead of origin/main.
    repo.commitFile("a.txt", "b\n", "two");
    repo.git({"branch", "topic"});
    repo.git({"tag", "v1.2"});
    repo.git({"tag", "v1.10"});
    repo.git({"fetch", "-q", "origin"});

    // %09 is a tab, and %(HEAD) prints * for the checked-out branch and a space otherwise.
    const QString output =
        repo.git({"for-each-ref", "--format=%(HEAD)%09%(refname)%09%(upstream:short)%09%(upstream:track)",
                  "refs/heads", "refs/remotes", "refs/tags"});
    const GitParser::Refs refs = GitParser::parseRefs(output);
    EXPECT_EQ(refNames(refs.localBranches), (QStringList{"main", "topic"}));
    EXPECT_EQ(refNames(refs.remoteBranches), (QStringList{"origin/main"}));
    EXPECT_EQ(refNames(refs.tags), (QStringList{"v1.10", "v1.2"}));
    ASSERT_FALSE(refs.localBranches.isEmpty());
    EXPECT_TRUE(refs.localBranches[0].isCurrent);
    EXPECT_EQ(refs.localBranches[0].upstream, "origin/main");
    EXPECT_EQ(refs.localBranches[0].trackingText(), QStringLiteral("\u21911"));
}
