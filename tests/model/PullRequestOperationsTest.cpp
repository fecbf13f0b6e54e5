/*
 * Runs pull request detail, checkout, merge, close, comment and create on a RepositoryModel that
 * talks to a fake gh and a temporary git repository. Tests register canned gh replies, await the
 * operation, then compare the recorded gh arguments and the git trace with exact lists.
 * Expectations index into gh.runs(), so they depend on the runs before them, including the list
 * reload after a merge, a close or a successful create. Changes made directly with git reach the
 * model through loadAll. Detail failures are thrown to the caller, while the other operations
 * report through operationError().
 */
#include "ModelTestSupport.h"
#include "OperationFixture.h"
#include "support/Failures.h"
#include "support/FakeGh.h"

#include <functional>

namespace {

// Compared as one string with the argument after --json, so the order of the names and the commas
// between them count, not just the set of fields.
const QString detailFields = QStringLiteral(
    "number,title,state,isDraft,author,headRefName,baseRefName,createdAt,updatedAt,url,labels,reviewDecision,"
    "body,"
    "comments,reviews,files,commits,statusCheckRollup,mergeable,additions,deletions,changedFiles");

// As gh prints them, with keys the records do not keep.
const QByteArray listJson = R"([{"number":3,"title":"Fix","state":"OPEN","isDraft":false,
  "author":{"login":"octo","name":"Octo Cat","id":"MDQ6","is_bot":false},"headRefName":"fix","baseRefName":"main",
  "createdAt":"2024-03-01T10:00:00Z","updatedAt":"2024-03-02T10:00:00Z","url":"https://github.com/o/r/pull/3",
  "labels":[],"reviewDecision":"","milestone":null}])";

// The non-ASCII body checks that the output is read as UTF-8. The failure test derives a broken
// variant by replacing the exact text "files":[ in here, so reformatting that key would turn the
// replacement into a no-op.
const QByteArray detailJson =
    R"({"number":7,"title":"Add thing","body":"Grüße ✓","state":"OPEN","isDraft":true,
  "author":{"login":"octo","id":"MDQ6","is_bot":false},"headRefName":"thing","baseRefName":"main",
  "createdAt":"2024-03-01T10:00:00Z","updatedAt":"2024-03-05T10:00:00Z","url":"https://github.com/o/r/pull/7",
  "labels":[{"id":"L1","name":"bug","color":"d73a4a","description":""}],"reviewDecision":"REVIEW_REQUIRED",
  "mergeable":"MERGEABLE","additions":10,"deletions":2,"changedFiles":1,
  "comments":[{"id":"C1","author":{"login":"hubot"},"authorAssociation":"NONE","body":"Looks good",
    "createdAt":"2024-03-02T10:00:00Z","includesCreatedEdit":false,"reactionGroups":[],"url":"u"}],
  "reviews":[{"id":"R1","author":{"login":"hubot"},"body":"","state":"APPROVED","submittedAt":"2024-03-03T10:00:00Z"}],
  "files":[{"path":"src/a.cpp","additions":10,"deletions":2}],
  "commits":[{"oid":"abc","messageHeadline":"Add thing","messageBody":"","committedDate":"2024-03-01T09:00:00Z",
    "authoredDate":"2024-03-01T09:00:00Z","authors":[{"email":"o@x","id":"U1","login":"octo","name":"Octo"}]}],
  "statusCheckRollup":[{"__typename":"CheckRun","name":"build","workflowName":"CI","status":"COMPLETED",
    "conclusion":"SUCCESS","startedAt":"2024-03-01T09:00:00Z"}]})";

// The name includes the remote: "origin/main" becomes the full ref refs/remotes/origin/main and
// stays "origin/main" as the short name.
SidebarRef remoteRow(const QString& name) {
    SidebarRef row;
    row.ref = {QStringLiteral("refs/remotes/") + name, name, RefKind::RemoteBranch};
    return row;
}

class PullRequestOperationsTest : public OperationFixture {
protected:
    void SetUp() override {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        // Registered for the whole fixture because merge, close and create end by listing pull
        // requests again. A test that expects no reload proves it from the recorded runs, not from
        // a missing reply.
        gh.reply(QStringLiteral("pr list"), listJson);
        model = makeModel(gh.executable());
        // Comes last, so that git commands run during the setup do not count in a test's
        // expectations.
        trace.clear();
    }

    // The first arguments of each gh run, e.g. "pr merge".
    QStringList ghCommands() const {
        // Keeps two arguments of a run: "pr", "merge", "42", "--squash" becomes "pr merge".
        // Numbers and flags are dropped, which leaves the order of the runs easy to compare.
        QStringList result;
        for (const QStringList& run : gh.runs())
            result.append(run.mid(0, 2).join(QLatin1Char(' ')));
        return result;
    }

    // Declared before the model, so it is destroyed after the fixture has dropped its pointer to
    // the model that uses this executable.
    FakeGh gh;
    std::shared_ptr<RepositoryModel> model;
};

TEST_F(PullRequestOperationsTest, DetailDecodesWhatGhPrints) {
    gh.reply(QStringLiteral("pr view 7"), detailJson);
    const PullRequestDetail detail = await(model->loadPullRequestDetail(7));
    // Stops the test here if nothing ran, since at(0) below requires an element.
    ASSERT_EQ(gh.runs().size(), 1);
    EXPECT_EQ(gh.runs().at(0), (QStringList{QStringLiteral("pr"), QStringLiteral("view"), QStringLiteral("7"),
                                            QStringLiteral("--json"), detailFields}));
    EXPECT_EQ(detail.number, 7);
    EXPECT_EQ(detail.body, QStringLiteral("Grüße ✓"));
    EXPECT_TRUE(detail.isDraft);
    // value(0) yields a default-constructed record for an empty list, so a list that failed to
    // decode shows up as a failed comparison instead of an out-of-range access.
    EXPECT_EQ(detail.labels.value(0).name, QStringLiteral("bug"));
    EXPECT_EQ(detail.comments.value(0).body, QStringLiteral("Looks good"));
    EXPECT_EQ(detail.files.value(0).path, QStringLiteral("src/a.cpp"));
    // The rollup is optional and is dereferenced next, so its absence has to end the test.
    ASSERT_TRUE(detail.statusCheckRollup);
    // The display name joins workflowName "CI" and name "build" from the reply.
    EXPECT_EQ(detail.statusCheckRollup->value(0).displayName(), QStringLiteral("CI / build"));
    // Once the load is done it leaves no running operation and no activity text behind, and it
    // needed no git command.
    EXPECT_EQ(model->runningOperations(), 0);
    EXPECT_FALSE(model->activity());
    EXPECT_TRUE(trace.commands().isEmpty());
}

TEST_F(PullRequestOperationsTest, DetailFailuresAreThrownWithTheirMessage) {
    // The JSON breaks off after a key, so the parser itself fails.
    gh.reply(QStringLiteral("pr view 1"), "{\"number\": 1, \"title\": ");
    // Still valid JSON, but files is null where a list belongs; the old array moves to the unknown
    // key x. This reaches the decoding of the fields, and the caller sees the same message prefix
    // as for broken JSON.
    gh.reply(QStringLiteral("pr view 2"),
             QByteArray(detailJson).replace("\"files\":[", "\"files\":null,\"x\":["));
    // Exit status 1 with text on standard error: that text becomes the message, without its
    // trailing newline.
    gh.reply(QStringLiteral("pr view 3"), {}, 1, "HTTP 404: Not Found\n");
    EXPECT_TRUE(thrownMessage([&] {
                    await(model->loadPullRequestDetail(1));
                }).startsWith(QStringLiteral("Unexpected response from gh: ")));
    EXPECT_TRUE(thrownMessage([&] {
                    await(model->loadPullRequestDetail(2));
                }).startsWith(QStringLiteral("Unexpected response from gh: ")));
    EXPECT_EQ(thrownMessage([&] { await(model->loadPullRequestDetail(3)); }),
              QStringLiteral("HTTP 404: Not Found"));
    // The three failures went to the callers alone; none was also stored as the model's operation
    // error.
    EXPECT_FALSE(model->operationError());

    auto withoutGh = makeModel(std::nullopt);
    EXPECT_EQ(thrownMessage([&] { await(withoutGh->loadPullRequestDetail(1)); }), missingGhMessage());
}

TEST_F(PullRequestOperationsTest, CheckoutMergeAndCloseRunGhThenReload) {
    gh.reply(QStringLiteral("pr checkout 12"), "Switched to branch 'fix'\n");
    gh.reply(QStringLiteral("pr merge 42"), "");
    gh.reply(QStringLiteral("pr merge 5"), "");
    gh.reply(QStringLiteral("pr close 9"), "");

    await(model->checkoutPullRequest(12));
    EXPECT_EQ(gh.runs().value(0),
              (QStringList{QStringLiteral("pr"), QStringLiteral("checkout"), QStringLiteral("12")}));
    EXPECT_TRUE(reloadedEverything());

    // Squash with branch deletion gives two flags; the merge of 5 below gives --merge and no
    // --delete-branch.
    await(model->mergePullRequest(42, PullRequestMergeMethod::Squash, true));
    EXPECT_EQ(gh.runs().value(1),
              (QStringList{QStringLiteral("pr"), QStringLiteral("merge"), QStringLiteral("42"),
                           QStringLiteral("--squash"), QStringLiteral("--delete-branch")}));
    await(model->mergePullRequest(5, PullRequestMergeMethod::Merge, false));
    // Index 3, because run 2 was the list reload after the first merge: checkout 0, merge 1, list
    // 2, merge 3, list 4, close 5, list 6.
    EXPECT_EQ(gh.runs().value(3), (QStringList{QStringLiteral("pr"), QStringLiteral("merge"),
                                               QStringLiteral("5"), QStringLiteral("--merge")}));
    // The one entry comes from the list reply of the fixture. The model had not listed pull
    // requests before the merges, so the reload filled it in.
    EXPECT_EQ(model->pullRequests().size(), 1);

    // Drops the git commands of the checkout and the merges, so that the empty trace below speaks
    // for the close alone.
    trace.clear();
    // Taken before the close to show that the mark moves forward even though the close runs no git
    // command.
    const auto before = model->ignoreFileEventsUntil();
    await(model->closePullRequest(9));
    EXPECT_EQ(gh.runs().value(5),
              (QStringList{QStringLiteral("pr"), QStringLiteral("close"), QStringLiteral("9")}));
    EXPECT_TRUE(trace.commands().isEmpty()); // no repository reload
    EXPECT_GT(model->ignoreFileEventsUntil(), before);

    // The checkout is followed directly by the merge, so it reloads the repository but not the
    // pull request list.
    EXPECT_EQ(ghCommands(),
              (QStringList{QStringLiteral("pr checkout"), QStringLiteral("pr merge"),
                           QStringLiteral("pr list"), QStringLiteral("pr merge"), QStringLiteral("pr list"),
                           QStringLiteral("pr close"), QStringLiteral("pr list")}));
    // Three entries for four operations: closing shows no activity text.
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Checking out pull request…"),
                                       QStringLiteral("Merging pull request…"),
                                       QStringLiteral("Merging pull request…")}));
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(model->runningOperations(), 0);
}

TEST_F(PullRequestOperationsTest, FailedMergeAndCloseStillReloadTheList) {
    // Without a number the reply answers a merge of whichever pull request is asked for; here that
    // is 1.
    gh.reply(QStringLiteral("pr merge"), {}, 1, "Pull request is not mergeable\n");
    gh.reply(QStringLiteral("pr close"), {}, 1, "HTTP 401: Bad credentials\n");
    await(model->mergePullRequest(1, PullRequestMergeMethod::Rebase, false));
    // The list reload after the failed merge succeeds, and the error is still there afterwards. A
    // reload that cleared it would hide the failure from the user.
    EXPECT_EQ(model->operationError(), QStringLiteral("Pull request is not mergeable"));
    EXPECT_TRUE(reloadedEverything());
    await(model->closePullRequest(1));
    EXPECT_EQ(model->operationError(), QStringLiteral("HTTP 401: Bad credentials"));
    EXPECT_EQ(ghCommands(), (QStringList{QStringLiteral("pr merge"), QStringLiteral("pr list"),
                                         QStringLiteral("pr close"), QStringLiteral("pr list")}));
    // Index 3 is the argument after "pr", "merge" and the number, where the merge method goes.
    EXPECT_EQ(gh.runs().value(0).value(3), QStringLiteral("--rebase"));
}

TEST_F(PullRequestOperationsTest, CommentSendsTheBodyUnchanged) {
    gh.reply(QStringLiteral("pr comment 4"), "https://github.com/o/r/pull/4#issuecomment-1\n");
    gh.reply(QStringLiteral("pr comment 5"), {}, 1, "could not comment\n");
    // Leading spaces, a blank line, an indented line and a final newline would each reveal
    // trimming or reflowing on the way to gh.
    const QString body = QStringLiteral("  Grüße ✓\n\n  indented\n");
    const auto before = model->ignoreFileEventsUntil();
    EXPECT_TRUE(await(model->commentOnPullRequest(4, body)));
    // The dash makes gh read the body from standard input, so the text never appears among the
    // arguments.
    EXPECT_EQ(gh.runs().value(0),
              (QStringList{QStringLiteral("pr"), QStringLiteral("comment"), QStringLiteral("4"),
                           QStringLiteral("--body-file"), QStringLiteral("-")}));
    EXPECT_EQ(gh.standardInput(), body.toUtf8());
    EXPECT_GT(model->ignoreFileEventsUntil(), before);
    EXPECT_FALSE(model->operationError());

    // The boolean result tells the caller whether the comment was posted; the reason is in
    // operationError().
    EXPECT_FALSE(await(model->commentOnPullRequest(5, QStringLiteral("x"))));
    EXPECT_EQ(model->operationError(), QStringLiteral("could not comment"));
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(gh.runs().size(), 2); // no list reload either
}

TEST_F(PullRequestOperationsTest, WithoutGhEveryOperationReportsTheMissingCli) {
    auto withoutGh = makeModel(std::nullopt);
    // Creating needs to know the current branch, which the model learns from this load.
    loadAll(*withoutGh);
    await(withoutGh->checkoutPullRequest(1));
    EXPECT_EQ(withoutGh->operationError(), missingGhMessage());
    // The repository is reloaded even though the checkout could not start.
    EXPECT_TRUE(reloadedEverything());
    // Cleared between the operations, because they report the same message and a leftover one
    // would satisfy the next check.
    withoutGh->setOperationError(std::nullopt);
    EXPECT_FALSE(await(withoutGh->commentOnPullRequest(1, QStringLiteral("x"))));
    EXPECT_EQ(withoutGh->operationError(), missingGhMessage());
    withoutGh->setOperationError(std::nullopt);
    await(withoutGh->createPullRequest(QStringLiteral("T"), QString(), QStringLiteral("main"), false));
    EXPECT_EQ(withoutGh->operationError(), missingGhMessage());
    // The missing gh is noticed before anything is pushed. This repository has no remote either,
    // yet the error names gh, so that check comes first.
    EXPECT_TRUE(commandsNamed(QStringLiteral("push")).isEmpty());
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Checking out pull request…"),
                                       QStringLiteral("Creating pull request…")}));
}

TEST_F(PullRequestOperationsTest, CreatePushesWhenNeededThenShowsTheOpenList) {
    TempRepo origin{TempRepo::Kind::Bare};
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin.path()});
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    gh.reply(QStringLiteral("pr create"), "https://github.com/o/r/pull/8\n");
    // The remote and the branch were made behind the model's back; without this load it would
    // still hold neither.
    loadAll(*model);
    // Any filter but Open would do: it makes the switch to the open list after a successful create
    // visible.
    model->setPullRequestFilter(PullRequestFilter::Closed);

    const QString body = QStringLiteral("Body ✓\n");
    await(model->createPullRequest(QStringLiteral("Title"), body, QStringLiteral("main"), true));
    // The text after << is evaluated only when the expectation fails, which is when the optional
    // holds a value to dereference.
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // The branch now exists in the bare repository at the local tip, so the push took place and
    // carried the commit.
    EXPECT_EQ(origin.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}).trimmed(), repo.head());
    // The head branch is named explicitly, and --draft comes last because the draft argument is
    // true.
    EXPECT_EQ(gh.runs().value(0),
              (QStringList{QStringLiteral("pr"), QStringLiteral("create"), QStringLiteral("--title"),
                           QStringLiteral("Title"), QStringLiteral("--body-file"), QStringLiteral("-"),
                           QStringLiteral("--base"), QStringLiteral("main"), QStringLiteral("--head"),
                           QStringLiteral("feature"), QStringLiteral("--draft")}));
    EXPECT_EQ(gh.standardInput(), body.toUtf8());
    EXPECT_EQ(model->pullRequestFilter(), PullRequestFilter::Open);
    EXPECT_EQ(model->sidebarSelection(), SidebarSelection::pullRequests());
    EXPECT_EQ(ghCommands(), (QStringList{QStringLiteral("pr create"), QStringLiteral("pr list")}));
    EXPECT_EQ(activities, QStringList{QStringLiteral("Creating pull request…")});

    // The live upstream has every commit now: no second push.
    ASSERT_TRUE(model->currentBranch());
    // There was no loadAll since the create, so it was the operation's own reload that picked up
    // the upstream set by the push.
    ASSERT_FALSE(model->currentBranch()->upstream.isEmpty());
    // Removes the first push from the trace, which would otherwise fail the check for no second
    // one.
    trace.clear();
    await(model->createPullRequest(QStringLiteral("Again"), QString(), QStringLiteral("main"), false));
    EXPECT_TRUE(commandsNamed(QStringLiteral("push")).isEmpty());
    // Run 2 is this create, after the first create and its list reload. Ending in the branch name
    // shows that --draft is left out when the argument is false.
    EXPECT_EQ(gh.runs().value(2).last(), QStringLiteral("feature"));

    // One commit the upstream lacks: pushed first, to the upstream already set.
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("more"));
    loadAll(*model);
    // The commit was made outside the model, so the count of 1 needs the load above. Being ahead
    // is what makes the create push again.
    ASSERT_EQ(model->currentBranch()->ahead, 1);
    await(model->createPullRequest(QStringLiteral("Ahead"), QString(), QStringLiteral("main"), false));
    EXPECT_EQ(commandsNamed(QStringLiteral("push")), QList<QStringList>{QStringList{QStringLiteral("push")}});
    EXPECT_EQ(origin.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}).trimmed(), repo.head());

    // A gone upstream is set again.
    origin.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("feature")});
    // Pruning removes the remote-tracking ref while the branch keeps its configured upstream, and
    // that is the state reported as gone.
    repo.git(
        {QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("--prune"), QStringLiteral("origin")});
    loadAll(*model);
    ASSERT_TRUE(model->currentBranch()->isUpstreamGone);
    await(model->createPullRequest(QStringLiteral("Gone"), QString(), QStringLiteral("main"), false));
    // The comparison is exact, so the plain push from the step before must no longer be in the
    // trace. The branch goes as a full ref after --end-of-options, so its name cannot be read as
    // an option.
    EXPECT_EQ(commandsNamed(QStringLiteral("push")),
              QList<QStringList>{(QStringList{QStringLiteral("push"), QStringLiteral("--set-upstream"),
                                              QStringLiteral("--end-of-options"), QStringLiteral("origin"),
                                              QStringLiteral("refs/heads/feature")})});
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
}

TEST_F(PullRequestOperationsTest, CreateFailuresLeaveTheListAlone) {
    // A detached head: refused before anything runs.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach")});
    loadAll(*model);
    await(model->createPullRequest(QStringLiteral("T"), QString(), QStringLiteral("main"), false));
    EXPECT_EQ(model->operationError(), QStringLiteral("Check out a branch before creating a pull request."));
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_TRUE(gh.runs().isEmpty());

    // No remote to push the new branch to: gh is never asked.
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    loadAll(*model);
    // A value other than Open, to show below that a failed create leaves the filter as the user
    // set it.
    model->setPullRequestFilter(PullRequestFilter::Merged);
    await(model->createPullRequest(QStringLiteral("T"), QString(), QStringLiteral("main"), false));
    EXPECT_EQ(model->operationError(), QStringLiteral("This repository has no remotes to push to."));
    EXPECT_TRUE(gh.runs().isEmpty());
    EXPECT_EQ(model->pullRequestFilter(), PullRequestFilter::Merged);
    // Unlike the detached head, this failure comes after the operation has begun, so the
    // repository is still reloaded.
    EXPECT_TRUE(reloadedEverything());

    // gh refuses after the push: the branch stays pushed.
    TempRepo origin{TempRepo::Kind::Bare};
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin.path()});
    loadAll(*model);
    gh.reply(QStringLiteral("pr create"), {}, 1, "a pull request already exists\n");
    await(model->createPullRequest(QStringLiteral("T"), QString(), QStringLiteral("main"), false));
    EXPECT_EQ(model->operationError(), QStringLiteral("a pull request already exists"));
    // The push precedes gh and is not undone when gh refuses.
    EXPECT_EQ(origin.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}).trimmed(), repo.head());
    EXPECT_EQ(model->pullRequestFilter(), PullRequestFilter::Merged);
    // Across the three attempts gh ran once, and no list reload followed the refusal.
    EXPECT_EQ(ghCommands(), QStringList{QStringLiteral("pr create")});
}

TEST_F(PullRequestOperationsTest, SheetHelpersFindTheBaseBranchAndTheLastSubject) {
    TempRepo origin{TempRepo::Kind::Bare};
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin.path()});
    // The target does not exist, as nothing was fetched; symbolic-ref accepts that, and the lookup
    // needs just the name it points to.
    repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"),
              QStringLiteral("refs/remotes/origin/develop")});
    // A local branch named like the remote's branch makes git's short name ambiguous.
    repo.git({QStringLiteral("branch"), QStringLiteral("origin/develop")});
    loadAll(*model);
    // The remote's name is cut off: refs/remotes/origin/develop gives "develop".
    EXPECT_EQ(await(model->defaultBaseBranch()), QStringLiteral("develop"));

    // Only a remote named upstream, whose HEAD is unknown: the listed branches decide.
    model->setRemotes({QStringLiteral("upstream")});
    // master wins by its name although feature is listed first; with no familiar name the first
    // branch, trunk, is taken. When no branch of upstream is listed, the answer is main.
    const struct {
        QStringList branches;
        QString expected;
    } cases[] = {
        {{QStringLiteral("upstream/feature"), QStringLiteral("upstream/master")}, QStringLiteral("master")},
        {{QStringLiteral("upstream/trunk"), QStringLiteral("upstream/x")}, QStringLiteral("trunk")},
        {{QStringLiteral("origin/main")}, QStringLiteral("main")},
        {{}, QStringLiteral("main")},
    };
    for (const auto& c : cases) {
        QList<SidebarRef> rows;
        for (const QString& name : c.branches)
            rows.append(remoteRow(name));
        model->setRemoteBranches(rows);
        // Cleared for each case, so the single lookup found below belongs to this call: HEAD is
        // asked for again every time, and for the chosen remote alone.
        trace.clear();
        EXPECT_EQ(await(model->defaultBaseBranch()), c.expected) << c.branches.join(' ').toStdString();
        const QStringList lookup{QStringLiteral("symbolic-ref"),
                                 QStringLiteral("refs/remotes/upstream/HEAD")};
        EXPECT_EQ(commandsNamed(QStringLiteral("symbolic-ref")), QList<QStringList>{lookup});
    }

    // origin is preferred although fork comes first. Its feature/x keeps the slash, since only the
    // remote's part is removed, and main appears once although both remotes have it.
    model->setRemotes({QStringLiteral("fork"), QStringLiteral("origin")});
    model->setRemoteBranches({remoteRow(QStringLiteral("origin/feature/x")),
                              remoteRow(QStringLiteral("fork/main")),
                              remoteRow(QStringLiteral("origin/main"))});
    EXPECT_EQ(model->remoteBranchNames(), (QStringList{QStringLiteral("feature/x"), QStringLiteral("main")}));

    EXPECT_EQ(await(model->lastCommitSubject()), QStringLiteral("first"));
    // With no commit there is no subject to read; the answer is an empty string, not an error.
    TempRepo unborn;
    EXPECT_EQ(await(makeModel(std::nullopt, &unborn)->lastCommitSubject()), QString());
}

} // namespace
