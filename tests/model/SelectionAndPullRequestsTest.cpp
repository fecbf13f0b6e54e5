/*
 * Checks what the model loads when the sidebar selection changes, and how loads of the pull
 * request list behave when they fail, overlap or are superseded. Each test builds its own
 * repository and model and sets the selection or filter before loading, because a load takes its
 * scope from them. Git work is counted through GitTrace, gh work through a fake or scripted
 * executable. Loads start when called, not when awaited, so the concurrency tests start two and
 * then await them in a chosen order.
 */
#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/FakeGh.h"
#include "support/GTestQt.h"
#include "support/ScriptedGh.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Produces what gh prints for a list, with entries that differ in their number alone: {3, 5} gives
// two objects, and an empty list gives "[]". The review decision is null, which has to decode to
// no value.
QByteArray pullRequestJson(const QList<int>& numbers) {
    QByteArray json = "[";
    for (int i = 0; i < numbers.size(); ++i) {
        if (i)
            json += ",";
        json += R"({"number":)" + QByteArray::number(numbers[i]) +
                R"(,"title":"Change","state":"OPEN","isDraft":false,"author":{"login":"octo"},)"
                R"("headRefName":"feature","baseRefName":"main","createdAt":"2024-01-01T10:00:00Z",)"
                R"("updatedAt":"2024-01-02T10:00:00Z","url":"https://github.com/o/r/pull/1","labels":[],)"
                R"("reviewDecision":null})";
    }
    return json + "]";
}

// Keeps the order of the list, so comparisons also check that the model does not reorder what gh
// returned.
QList<qint64> numbers(const QList<PullRequest>& list) {
    QList<qint64> result;
    for (const PullRequest& pr : list)
        result << pr.number;
    return result;
}

} // namespace

TEST(LoadContentForSelection, LoadsHistoryOnlyForAScopeNotLoadedYet) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.git({QStringLiteral("branch"), QStringLiteral("feature")});
    const auto model = makeModel(repo);
    await(model->reloadAll());
    // Created after the full reload, so the counts below start at zero.
    GitTrace trace;
    const auto select = [&](const SidebarSelection& selection) {
        model->setSidebarSelection(selection);
        await(model->loadContentForSelection());
    };

    select(SidebarSelection::ref(QStringLiteral("refs/heads/feature")));
    // Also guards constLast() below, which needs at least one recorded command.
    ASSERT_EQ(trace.count(QStringLiteral("log")), 1);
    EXPECT_TRUE(trace.commands().constLast().contains(QStringLiteral("refs/heads/feature")));
    // The same scope again: the count stays at 1.
    select(SidebarSelection::ref(QStringLiteral("refs/heads/feature")));
    EXPECT_EQ(trace.count(QStringLiteral("log")), 1);

    // The loaded history now belongs to the feature branch, so the whole history has to be read
    // again, this time over the branches.
    select(SidebarSelection::history());
    ASSERT_EQ(trace.count(QStringLiteral("log")), 2);
    EXPECT_TRUE(trace.commands().constLast().contains(QStringLiteral("--branches")));
    // Stashes have no commit history of their own. Visiting them leaves the loaded scope in place,
    // so coming back runs no log.
    select(SidebarSelection::stashes());
    select(SidebarSelection::history());
    EXPECT_EQ(trace.count(QStringLiteral("log")), 2);

    // A failed scope counts as loaded.
    select(SidebarSelection::ref(QStringLiteral("refs/heads/gone")));
    EXPECT_TRUE(model->historyError().has_value());
    select(SidebarSelection::workingCopy());
    select(SidebarSelection::ref(QStringLiteral("refs/heads/gone")));
    // The third log is the failed one. Selecting the missing ref again after the working copy does
    // not run it a second time.
    EXPECT_EQ(trace.count(QStringLiteral("log")), 3);
}

TEST(LoadContentForSelection, WorkingCopyAndPullRequestsLoadOnlyTheirOwnLists) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    FakeGh gh;
    gh.reply(QStringLiteral("pr list"), pullRequestJson({7}));
    const auto model = makeModel(repo, gh.executable());
    GitTrace trace;

    model->setSidebarSelection(SidebarSelection::workingCopy());
    await(model->loadContentForSelection());
    // The first argument is the git subcommand. Comparing the whole list shows that no log or
    // branch listing is run along with the status.
    QStringList subcommands;
    for (const QStringList& command : trace.commands())
        subcommands << command.first();
    EXPECT_EQ(subcommands, (QStringList{QStringLiteral("status"), QStringLiteral("rev-parse")}));

    trace.clear();
    // The pull request list comes from gh alone: one run and no git command.
    model->setSidebarSelection(SidebarSelection::pullRequests());
    await(model->loadContentForSelection());
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_EQ(gh.runs().size(), 1);
    EXPECT_EQ(numbers(model->pullRequests()), QList<qint64>{7});
}

TEST(LoadPullRequests, ListsWithTheFilterAndKeepsTheSelection) {
    TempRepo repo;
    FakeGh gh;
    gh.reply(QStringLiteral("pr list --state merged"), pullRequestJson({3, 5}));
    gh.reply(QStringLiteral("pr list --state all"), pullRequestJson({1, 5}));
    gh.reply(QStringLiteral("pr list --state closed"), "[]");
    const auto model = makeModel(repo, gh.executable());
    // One load emits the signal twice, on going to true and on returning to false.
    QSignalSpy loading(model.get(), &RepositoryModel::isLoadingPullRequestsChanged);

    model->setPullRequestFilter(PullRequestFilter::Merged);
    await(model->loadPullRequests());
    EXPECT_EQ(
        gh.runs().constLast(),
        (QStringList{QStringLiteral("pr"), QStringLiteral("list"), QStringLiteral("--state"),
                     QStringLiteral("merged"), QStringLiteral("--limit"), QStringLiteral("100"),
                     QStringLiteral("--json"),
                     QStringLiteral("number,title,state,isDraft,author,headRefName,baseRefName,createdAt,"
                                    "updatedAt,url,labels,reviewDecision")}));
    EXPECT_EQ(numbers(model->pullRequests()), (QList<qint64>{3, 5}));
    EXPECT_EQ(model->pullRequests().first().reviewDecision, std::nullopt);
    EXPECT_EQ(model->pullRequestError(), std::nullopt);
    // Nothing was selected before, so the first entry of {3, 5} is taken.
    EXPECT_EQ(model->selectedPullRequestNumber(), 3);
    EXPECT_FALSE(model->isLoadingPullRequests());
    EXPECT_EQ(loading.count(), 2);

    // 5 is in the new list {1, 5} as well, so it stays selected although it is not the first
    // entry.
    model->setSelectedPullRequestNumber(5);
    model->setPullRequestFilter(PullRequestFilter::All);
    await(model->loadPullRequests());
    EXPECT_EQ(model->selectedPullRequestNumber(), 5);

    model->setPullRequestFilter(PullRequestFilter::Closed);
    await(model->loadPullRequests());
    EXPECT_TRUE(model->pullRequests().isEmpty());
    // An empty list leaves nothing to select, so the old number 5 must not survive.
    EXPECT_EQ(model->selectedPullRequestNumber(), std::nullopt);
}

TEST(LoadPullRequests, ReportsAMissingCliAndAnUnreadableAnswer) {
    TempRepo repo;
    const auto without = makeModel(repo);
    // Selected beforehand so that the failed load has something to clear.
    without->setSelectedPullRequestNumber(4);
    await(without->loadPullRequests());
    EXPECT_EQ(without->pullRequestError(), missingGhMessage());
    EXPECT_TRUE(without->pullRequests().isEmpty());
    EXPECT_EQ(without->selectedPullRequestNumber(), std::nullopt);
    EXPECT_FALSE(without->isLoadingPullRequests());

    FakeGh gh;
    gh.reply(QStringLiteral("pr list --state open"), pullRequestJson({1}));
    // Three kinds of failure: closed is not JSON at all, merged is valid JSON whose object lacks
    // required keys, and all exits with status 1 and a message on standard error.
    gh.reply(QStringLiteral("pr list --state closed"), "not json");
    gh.reply(QStringLiteral("pr list --state merged"), R"([{"number":2}])");
    gh.reply(QStringLiteral("pr list --state all"), "", 1, "HTTP 401: Bad credentials");
    const auto model = makeModel(repo, gh.executable());
    // No filter was set, so this also relies on Open being the initial one. It fills the list,
    // which gives the first failing load an entry to remove.
    await(model->loadPullRequests());
    ASSERT_EQ(model->pullRequests().size(), 1);

    for (const PullRequestFilter filter : {PullRequestFilter::Closed, PullRequestFilter::Merged}) {
        model->setPullRequestFilter(filter);
        await(model->loadPullRequests());
        EXPECT_TRUE(model->pullRequests().isEmpty());
        ASSERT_TRUE(model->pullRequestError().has_value());
        EXPECT_TRUE(model->pullRequestError()->startsWith(QStringLiteral("Unexpected response from gh: ")))
            << model->pullRequestError()->toStdString();
    }
    model->setPullRequestFilter(PullRequestFilter::All);
    await(model->loadPullRequests());
    // A message from gh itself is shown as it is, without the prefix used for unreadable answers.
    EXPECT_EQ(model->pullRequestError(), QStringLiteral("HTTP 401: Bad credentials"));
}

TEST(LoadPullRequests, OnlyTheNewestListLoadAssignsItsResult) {
    TempRepo repo;
    // A stand-in gh that answers the closed list slowly.
    QTemporaryDir dir(TestEnvironment::scratchRoot() + QStringLiteral("/slowgh-XXXXXX"));
    const QString script = dir.filePath(QStringLiteral("gh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Arguments containing "closed" wait a second and then print 9; other calls print 1 at once.
    // The JSON holds no single quote, so it can stand inside the shell's quotes.
    file.write("#!/bin/sh\ncase \"$*\" in *closed*) sleep 1; printf '%s' '" + pullRequestJson({9}) +
               "';; *) printf '%s' '" + pullRequestJson({1}) + "';; esac\n");
    // Closing writes out the buffered script, and Linux can refuse to execute a file that is still
    // open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto model = makeModel(repo, script);

    // The filter changes between the two calls, so they ask for different lists and overlap, the
    // older one being the slower.
    model->setPullRequestFilter(PullRequestFilter::Closed);
    auto slow = model->loadPullRequests();
    model->setPullRequestFilter(PullRequestFilter::Open);
    auto quick = model->loadPullRequests();
    await(std::move(quick));
    // Loading ends with the newest load; the older one, not yet awaited, does not keep the flag
    // set.
    EXPECT_FALSE(model->isLoadingPullRequests());
    await(std::move(slow));
    // The load of the closed list has ended too, and its 9 has not replaced the newer result.
    EXPECT_EQ(numbers(model->pullRequests()), QList<qint64>{1});
    EXPECT_EQ(model->selectedPullRequestNumber(), 1);
    EXPECT_FALSE(model->isLoadingPullRequests());
}

TEST(LoadPullRequests, LoadsOfOneListAtOnceShareOneRun) {
    TempRepo repo;
    FakeGh gh;
    gh.reply(QStringLiteral("pr list --state open"), pullRequestJson({1, 2}));
    const auto model = makeModel(repo, gh.executable());
    auto listRuns = [&] { return gh.runsOf({QStringLiteral("pr"), QStringLiteral("list")}); };

    // Selecting Pull Requests: the window and the list view both load.
    auto window = model->loadPullRequests();
    // Started before the first is awaited and with the same filter, so it joins the run under way
    // instead of starting another.
    auto listView = model->loadPullRequests();
    await(std::move(window));
    await(std::move(listView));
    EXPECT_EQ(listRuns(), 1);
    EXPECT_EQ(numbers(model->pullRequests()), (QList<qint64>{1, 2}));
    EXPECT_FALSE(model->isLoadingPullRequests());

    // A failure reaches both; a load after the run has ended asks gh again.
    gh.clearReplies();
    gh.reply(QStringLiteral("pr list --state open"), "", 1, "HTTP 502\n");
    auto first = model->loadPullRequests();
    auto second = model->loadPullRequests();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(listRuns(), 2);
    EXPECT_EQ(model->pullRequestError(), QStringLiteral("HTTP 502"));
    EXPECT_FALSE(model->isLoadingPullRequests());
}

// The script's first list leaves a marker file and then loops; later lists see the marker and
// print 2. On SIGTERM the loop writes "ended" and exits with 143. It also stops once the folder is
// gone, so the script does not outlive the test for long.
TEST(LoadPullRequests, TheReloadAfterAMergeNeverSharesARunStartedBeforeIt) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // The first list hangs (until it is ended); later ones answer at once.
    ScriptedGh gh("case \"$*\" in\n"
                  "  pr\\ merge*) exit 0;;\n"
                  "  pr\\ list*)\n"
                  "    if [ ! -f \"$dir/listed\" ]; then : > \"$dir/listed\"\n"
                  "      trap 'echo ended >> \"$dir/ended.log\"; exit 143' TERM\n"
                  "      while [ -d \"$dir\" ]; do sleep 0.05; done; fi\n"
                  "    printf '%s' '" +
                  pullRequestJson({2}) +
                  "';;\n"
                  "esac\n");
    const auto model = makeModel(repo, gh.executable());
    auto before = model->loadPullRequests();
    // Waits for the marker and the recorded run, so that the merge is sure to begin while the
    // first list hangs. Otherwise the merge's own list could be the one to hang.
    ASSERT_TRUE(waitUntil([&] {
        return QFile::exists(gh.directory() + QStringLiteral("/listed")) &&
               gh.runs().filter(QStringLiteral("pr list")).size() == 1;
    }));
    // Joining the hanging run would leave this waiting, and that run's answer could predate the
    // merge. The reload therefore starts a second run.
    await(model->mergePullRequest(1, PullRequestMergeMethod::Merge, false));
    EXPECT_EQ(gh.runs().filter(QStringLiteral("pr list")).size(), 2);
    EXPECT_EQ(numbers(model->pullRequests()), QList<qint64>{2});
    // Returns because the older run was ended; what is shown stays the newer list.
    await(std::move(before));
    EXPECT_EQ(numbers(model->pullRequests()), QList<qint64>{2});
    EXPECT_TRUE(waitUntil([&] { return gh.file(QStringLiteral("ended.log")) == "ended\n"; }))
        << "the older run is ended, its loads lose anyway";
}

TEST(LoadPullRequests, AnEndedListRunThatIgnoresTerminationIsKilledAndReaped) {
    TempRepo repo;
    // The open list hangs in a gh that ignores SIGTERM (until its folder goes with the test).
    ScriptedGh gh("case \"$*\" in\n"
                  "  *open*) trap '' TERM; echo $$ > \"$dir/pid\"\n"
                  "    while [ -d \"$dir\" ]; do sleep 0.05; done;;\n"
                  "  *) printf '%s' '" +
                  pullRequestJson({4}) +
                  "';;\n"
                  "esac\n");
    const auto model = makeModel(repo, gh.executable());
    const auto openLoadEnded = std::make_shared<bool>(false);
    // The pointers are passed as parameters, which the coroutine keeps in its own frame, rather
    // than captured, since captures live in the lambda object. The flag is set once the load
    // returns.
    auto load = [](std::shared_ptr<RepositoryModel> model, std::shared_ptr<bool> ended) -> QCoro::Task<> {
        co_await model->loadPullRequests();
        *ended = true;
    };
    load(model, openLoadEnded);
    // The shell creates the file before writing to it, so the check is for content, not existence.
    // The script ignores SIGTERM before it writes its pid, so from here on termination has no
    // effect.
    ASSERT_TRUE(waitUntil([&] { return !gh.file(QStringLiteral("pid")).trimmed().isEmpty(); }));
    const pid_t pid = gh.file(QStringLiteral("pid")).trimmed().toInt();

    // Another filter ends the open list's run: the child goes, its load ends and lets go.
    model->setPullRequestFilter(PullRequestFilter::Closed);
    // Succeeds at once with the other list, although the process for the open list may still be
    // there.
    await(model->loadPullRequests());
    EXPECT_EQ(numbers(model->pullRequests()), QList<qint64>{4});
    EXPECT_TRUE(waitUntil([&] { return *openLoadEnded; })) << "the ended run still holds its load";
    // Reset so that the value checked below comes from this kill call.
    errno = 0;
    // Signal 0 sends nothing and only tests whether the process exists. A zombie still counts as
    // existing, so -1 with ESRCH shows that the child was killed and also waited for.
    EXPECT_EQ(::kill(pid, 0), -1) << "gh still runs, or is left a zombie";
    EXPECT_EQ(errno, ESRCH);
}
