/*
 * Builds the whole help manual in memory and hands it out by topic, either as sections to display
 * or as one flat string to search. Small builder functions turn literals into blocks and blocks
 * into sections, translating the wording and fitting it to the platform on the way. buildBook()
 * nests those calls into one table with a list of sections per topic. book() runs it on the first
 * request and keeps the result until the program ends, so sections() returns references into that
 * table and searchText() reads the same content through sections(). Translators have to be
 * installed before the first request, since the stored texts are not translated again.
 */
#include "help/HelpContent.h"

#include "platform/PlatformText.h"

#include <QCoreApplication>
#include <array>
#include <initializer_list>

// The manual, written as it reads on a Mac. Every text goes through the platform word table when
// the tables are built, so the Finder, Terminal, Homebrew, the keychain and ⌘ shortcuts come out
// in the running platform's words. Prose is inline Markdown: **labels as the user sees them**,
// *emphasis*, `commands, values, paths, ref names`. No string holds a line break or a link.
namespace {
using Kind = HelpBlock::Kind;

// Turns a literal of the manual into the text the reader sees. Headings and the prose of
// paragraphs, steps, bullets, tips and warnings come through here, while shortcut rows have their
// own path in shortcuts().
QString words(const char* text) {
    // Translation comes first because the Mac-worded literal is the lookup key. If the platform
    // words were swapped in before the lookup, the changed text would no longer match its entry
    // under the "HelpContent" context. With no translation found, translate() returns the literal
    // itself, read as UTF-8, so the arrows, curly quotes and ellipses in the manual survive.
    return PlatformText::text(QCoreApplication::translate("HelpContent", text));
}

// Common builder behind the four prose kinds. It leaves the block's shortcuts empty, which is why
// searchText() can read both lists of a block without looking at its kind.
HelpBlock block(Kind kind, std::initializer_list<const char*> texts) {
    HelpBlock result;
    result.kind = kind;
    // Each entry is looked up and converted separately, so a translator works on single steps or
    // bullets, not on a whole list. The order of the literals is kept in the block.
    for (const char* text : texts)
        result.texts << words(text);
    return result;
}

// Takes exactly one text. Long prose is split over several adjacent literals, which the compiler
// joins with nothing between them, so each piece but the last needs its own trailing space or two
// words run together. A comma between the pieces would make them separate arguments, and the call
// would not compile.
HelpBlock paragraph(const char* text) {
    return block(Kind::Paragraph, {text});
}
// One entry per step, in the order the reader carries them out. Commas separate entries, while
// adjacent literals without a comma are pieces of the same one. The steps under "Open a
// repository" are written as four literals but give two entries, because there is a single comma
// between the second and the third. A comma lost between two steps still compiles and merges them
// into one.
HelpBlock steps(std::initializer_list<const char*> texts) {
    return block(Kind::Steps, texts);
}
// Works like steps(), for entries that stand side by side instead of following each other. The
// list under "Ref badges", for example, gives four entries: blue, yellow, grey and **+N**. As with
// steps(), a stray or missing comma changes the number of entries without a compile error.
HelpBlock bullets(std::initializer_list<const char*> texts) {
    return block(Kind::Bullets, texts);
}
// Holds one text, like paragraph(), and differs from it in the kind alone. The texts passed in do
// not start with a word such as "Tip", so what sets the block apart is its kind.
HelpBlock tip(const char* text) {
    return block(Kind::Tip, {text});
}
// Used where following the advice carelessly can cost work or leave a job half done, such as a
// force push or a rebase that stops several times. It also holds a single text, so a second
// warning needs a block of its own.
HelpBlock warning(const char* text) {
    return block(Kind::Warning, {text});
}

// One line of a shortcut table as it is typed into buildBook(). It is a plain aggregate of
// pointers to literals, so the rows can be written as bare braces; shortcuts() copies the contents
// into strings, and no Row is kept after that.
struct Row {
    const char* keys; // macOS glyphs
    // Translated, but not passed through the platform word table as prose is. A Mac-only term
    // written here would therefore show up unchanged on the other platforms, so the wording has to
    // suit them all.
    const char* action;
    // Must match the action's object name letter for letter. It is plain text to the compiler, so
    // a misspelt name still builds. Use an empty literal, as the rows for "↑ ↓" and "Double-click"
    // do, when the row describes a key or gesture that has no action behind it.
    const char* command; // the bound QAction's object name, or empty
};
// Gives the key text to show in a shortcut row. The help row is a special case outside macOS: it
// is recognised by comparing the whole string with "⌘?" while it still holds the Mac glyphs, so
// the row in buildBook() has to be spelt exactly that way. A match is answered with the platform's
// list of help shortcuts joined by ", ", and other rows go on to the general conversion.
QString keysText(const char* glyphs) {
    // The glyphs take several bytes each in UTF-8, so the decoding matters. "⌘?" is four bytes,
    // three for ⌘ and one for the question mark, and becomes a string of two characters. Read as
    // Latin-1 it would become four characters and never equal the literal compared below.
    const QString keys = QString::fromUtf8(glyphs);
#ifndef Q_OS_MACOS
    // Off the Mac the help is bound to other keys than ⌘? would read as; the row lists them all.
    if (keys == QStringLiteral("⌘?"))
        return PlatformText::helpShortcuts().join(QStringLiteral(", "));
#endif
    // Reached by every row on macOS, and elsewhere by the rows other than help. Entries that are
    // not key glyphs, such as "Double-click", take this path too.
    return PlatformText::shortcut(keys);
}

// Counterpart of block() for key tables: it fills the block's shortcuts and leaves its texts
// empty. A row such as {"⇧⌘B", "New branch", "newBranch"} becomes one HelpShortcut whose keys come
// from keysText(), whose action is translated, and whose command is copied as it stands.
HelpBlock shortcuts(std::initializer_list<Row> rows) {
    HelpBlock result;
    result.kind = Kind::Shortcuts;
    // The rows keep the order in which they are typed, so related commands should stay next to
    // each other in the table.
    for (const Row& row : rows)
        result.shortcuts << HelpShortcut{keysText(row.keys),
                                         QCoreApplication::translate("HelpContent", row.action),
                                         QString::fromLatin1(row.command)};
    return result;
}

// A null heading means the section has none, which the manual uses for the introduction that opens
// many topics. It is stored as an empty optional, not as an empty string, so that code reading the
// section can tell the two apart; searchText() relies on this. The blocks arrive by value and are
// moved into the section.
HelpSection section(const char* heading, QList<HelpBlock> blocks) {
    // The heading's type is spelt out because the two branches of the conditional need a common
    // type, and a plain QString and std::nullopt have none.
    return {heading ? std::optional<QString>(words(heading)) : std::nullopt, std::move(blocks)};
}

// Indexed by the topic's ordinal.
std::array<QList<HelpSection>, 13> buildBook() {
    // The outer braces belong to std::array and the inner ones to the array it wraps. The position
    // of each list is its key: gettingStarted is 0, conflicts is 6 and troubleshooting is 12, so a
    // new topic must go in at the place its enumerator has. Leaving a list out still compiles,
    // because the remaining elements become empty lists, and every topic after the gap would then
    // show its neighbour's text. The size 13 is repeated in book() and has to change with it.
    // References to other topics, such as **GitHub Account**, are typed as plain bold text and do
    // not follow a renamed title.
    return {{
        // gettingStarted
        {
            section(
                nullptr,
                {paragraph(
                    "Pindrel is a Mac application for browsing and working with Git repositories. It "
                    "runs the same `git` you use in the Terminal, so your configuration, hooks, credentials "
                    "and SSH keys apply unchanged.")}),
            section("Open a repository",
                    {steps({"Choose **File** → **Open Repository…** (⌘O), or click the folder button in the "
                            "toolbar.",
                            "Select your project’s folder. A subfolder is fine: Pindrel opens the repository "
                            "that contains it."}),
                     paragraph("Pindrel reopens the last repository you used the next time it starts.")}),
            section(
                "Switch between repositories",
                {paragraph("**File** → **Open Recent** lists the last 10 repositories. When two have the "
                           "same name, the menu adds the name of each one’s parent folder. **Clear Menu** "
                           "empties the list.")}),
            section(
                "The window",
                {bullets({"The sidebar on the left holds **Working Copy**, **History**, **Stashes** and "
                          "**Pull Requests**, then your branches, remotes and tags, and your GitHub account "
                          "at the bottom.",
                          "The middle column lists what the selected sidebar item contains.",
                          "The detail on the right shows what is selected in the middle column.",
                          "The toolbar has **Open Repository** and **Show in Finder** (opens the "
                          "repository’s folder in the Finder), then **Fetch**, **Pull**, **Push**, "
                          "**Stash**, **New Branch**, **Create Pull Request** and **Refresh**.",
                          "The repository’s name appears in large type in the toolbar; its tooltip is the "
                          "folder’s full path. The line beneath it shows what is open, how far the current "
                          "branch is ahead (↑) or behind (↓) its remote, and any operation in progress, "
                          "such as “Pushing…”."}),
                 tip("Right-click almost anything (a commit, branch, tag, file or stash) to see what you can "
                     "do with it.")}),
            section(
                "Staying up to date",
                {paragraph("Pindrel watches the repository and updates itself when files change, whether "
                           "you edit them in another application or run `git` commands in the Terminal."),
                 bullets({"Saving, adding or deleting a file updates **Working Copy**, including the diff "
                          "on screen.",
                          "Committing, checking out, pulling, fetching or resetting elsewhere updates the "
                          "branches, the history and the working copy.",
                          "Stashing updates **Stashes**."}),
                 paragraph("A burst of changes, such as a build or a branch switch, is gathered into one "
                           "update. **Refresh** (⌘R) reloads everything at any time.")}),
        },
        // history
        {
            section(
                nullptr,
                {paragraph("**History** in the sidebar shows the commits of all branches, remotes and tags, "
                           "newest first. Select a branch or tag in the sidebar to see only its history.")}),
            section("The branch graph",
                    {bullets({"Each circle is a commit; lines connect commits to their parents.",
                              "A line that curves out to the side is a branch; one that curves back in is a "
                              "merge.",
                              "Each line keeps its colour from top to bottom.",
                              "Headers such as “DECEMBER 2026” separate the months."})}),
            section("Ref badges",
                    {bullets({"Blue: `HEAD` and local branches.", "Yellow: tags.",
                              "Grey: remote branches such as `origin/main`.",
                              "**+N**: more refs than fit; hover over it to see all of them."})}),
            section("Finding commits",
                    {bullets({"The search field in the toolbar filters the list by message, author, ref name "
                              "or the start of a commit hash; the graph is hidden while you search.",
                              "After clicking a commit, the ↑ and ↓ keys move through the list."}),
                     paragraph("Up to 5,000 commits are loaded at a time. When there are more, the subtitle "
                               "shows “5,000+ Commits”.")}),
        },
        // commitDetails
        {
            section(
                "Changeset",
                {paragraph("The **Changeset** tab shows the commit’s author, committer, dates, refs and "
                           "hashes, then its full message and the files it changed."),
                 bullets({"Click a **Parent Hash** to jump to that commit.",
                          "Click a file to see its diff: added lines in green, removed lines in red, with "
                          "the old and new line numbers on the left.",
                          "**Expand All** opens every file at once.",
                          "A merge commit is compared with its first parent, the branch that was merged "
                          "into."})}),
            section("Tree", {paragraph("The **Tree** tab shows every file of the project as it was at that "
                                       "commit. Select a file to see its contents.")}),
            section(
                "Commit actions",
                {paragraph("Right-click a commit in the history to create a branch or tag there, cherry-pick "
                           "or revert it, reset the current branch to it, check it out, or copy its hash or "
                           "message.")}),
        },
        // committing
        {
            section(nullptr, {paragraph("**Working Copy** lists what changed since the last commit: **Staged "
                                        "Changes** go into the next commit, **Changes** do not yet.")}),
            section(
                "Make a commit",
                {steps({"Tick each file’s checkbox, double-click the file, or use **Stage All**.",
                        "Select a file to review its diff on the right.",
                        "Type a summary in **Commit Subject** and, if you like, a longer explanation in "
                        "**Description**.",
                        "Click **Commit** or press ⌘↩."}),
                 tip("Keep the subject under about 50 characters and use the description to say *why* you "
                     "made the change.")}),
            section(
                "Other actions",
                {bullets({"**Unstage** a file by unticking its checkbox, or everything with **Unstage All**.",
                          "**Discard Changes…** on unstaged files (right-click) throws their changes away; "
                          "this cannot be undone.",
                          "**Show in Finder** (right-click a file) shows where the file is.",
                          "**Amend Last Commit**, when ticked, changes the previous commit’s message or adds "
                          "the staged files to it; the previous message is filled in."}),
                 paragraph("After committing, **Push** sends your commits to the remote.")}),
        },
        // branches
        {
            section(
                "Create a branch",
                {steps({"Click **New Branch** in the toolbar (⇧⌘B), or right-click a branch, tag or commit "
                        "and choose **New Branch…**.",
                        "Enter a name such as `feature/login`.",
                        "Leave **Check out new branch** ticked to switch to it at once."})}),
            section(
                "Work with branches",
                {paragraph("A branch’s actions are in its context menu in the sidebar."),
                 bullets({"**Check Out** switches to it. Checking out a remote branch such as "
                          "`origin/feature` creates a local branch that tracks it.",
                          "**Merge into…** brings its commits into the current branch.",
                          "**Rebase … onto…** replays the current branch’s commits on top of it.",
                          "**Push** and **Create Pull Request…** are offered for the current branch.",
                          "**Delete** removes the local branch, and asks first when it has commits that are "
                          "on no other branch.",
                          "**Delete from Remote** removes a remote branch from the server, for everyone."}),
                 paragraph("The current branch has a checkmark, and numbers such as ↑2 ↓1 show how far it "
                           "is ahead of or behind its remote.")}),
            section("Tags",
                    {paragraph("Right-click a commit and choose **New Tag Here…**. With a message you get "
                               "an annotated tag, without one a lightweight tag. Tags are not pushed "
                               "automatically: use a tag’s **Push Tag**, or **Push** → **Push Tags**.")}),
        },
        // stashes
        {
            section(
                nullptr,
                {paragraph("A stash saves your uncommitted changes and cleans the working copy, so you can "
                           "switch branches or pull without committing half-finished work.")}),
            section("Stash your changes",
                    {steps({"Click **Stash** in the toolbar (⇧⌘S).", "Enter a message if you like.",
                            "Leave **Include untracked files** ticked to stash new files "
                            "too."})}),
            section("Bring changes back",
                    {paragraph("**Stashes** in the sidebar shows what each stash contains."),
                     bullets({"**Apply** restores the changes and keeps the stash.",
                              "**Pop** restores them and deletes the stash.",
                              "**Delete…** throws the stash away."}),
                     tip("If applying a stash causes conflicts, resolve them as described in **Resolving "
                         "Conflicts**.")}),
        },
        // conflicts
        {
            section(
                nullptr,
                {paragraph("A conflict happens when two branches change the same lines. Git then stops part "
                           "way through the merge, rebase, cherry-pick or revert. Meanwhile Pindrel shows a "
                           "yellow banner in **Working Copy**, and conflicted files are marked **U**.")}),
            section(
                "Resolve the conflict",
                {steps({"Open each conflicted file in your editor and look for the `<<<<<<<`, `=======` and "
                        "`>>>>>>>` markers.",
                        "Edit the file to the content you want and delete the markers.",
                        "Stage the file in Pindrel by ticking its checkbox.",
                        "For a merge, commit as usual (the message is filled in). For a rebase, cherry-pick "
                        "or revert, click **Continue** in the banner."})}),
            section(
                "Changed your mind?",
                {paragraph("**Abort** in the banner returns everything to how it was before the operation "
                           "started."),
                 warning("A rebase can stop several times, once for each conflicting commit. Repeat the "
                         "steps until the banner disappears.")}),
        },
        // undoing
        {
            section("Before you commit",
                    {bullets({"**Unstage** leaves a file out of the next commit and keeps your edits.",
                              "**Discard Changes…** (right-click an unstaged file) throws the edits away and "
                              "deletes untracked files. It cannot be undone."})}),
            section(
                "After you commit",
                {bullets({"**Amend Last Commit** (in **Working Copy**) fixes the latest commit’s message or "
                          "adds staged files to it.",
                          "**Revert Commit** (right-click a commit) creates a new commit that undoes it: the "
                          "safe choice for commits you have pushed.",
                          "**Reset … to Here** (right-click a commit) moves the current branch back to it: "
                          "**Soft** keeps the undone changes staged, **Mixed** keeps them unstaged and "
                          "**Hard** discards them."}),
                 warning("Avoid amending or resetting commits you have already pushed. Others may have built "
                         "on them, and you would need a force push.")}),
        },
        // remotes
        {
            section(
                nullptr,
                {paragraph("A remote is a copy of the repository on a server, usually called `origin`. These "
                           "commands are in the toolbar and in the **Repository** menu.")}),
            section("Fetch",
                    {paragraph("**Fetch** (⇧⌘F) downloads new commits and branches from all remotes "
                               "without changing your files. Afterwards, ↓ in the subtitle shows how "
                               "many commits your branch is behind.")}),
            section(
                "Pull",
                {paragraph("**Pull** (⇧⌘P) fetches and brings the new commits into the current branch. The "
                           "arrow next to **Pull** chooses how."),
                 bullets(
                     {"**Merge** combines the histories, with a merge commit if needed. It is the default "
                      "unless Git’s configuration sets `pull.rebase`.",
                      "**Rebase** replays your local commits on top of the remote’s.",
                      "**Fast-Forward Only** pulls only if no merge is needed."})}),
            section(
                "Push",
                {paragraph(
                     "**Push** (⇧⌘U) uploads your commits. The first push of a new branch creates it on "
                     "the remote and links your local branch to it. The arrow next to **Push** offers "
                     "**Push Tags** and **Force Push**."),
                 warning("**Force Push** replaces the remote branch. It uses `--force-with-lease`, which "
                         "refuses when someone else pushed since your last fetch, but commits can still be "
                         "lost. Only force push branches you own."),
                 tip("If a push or pull fails with an authentication error, see **GitHub Account**.")}),
        },
        // pullRequests
        {
            section(
                nullptr,
                {paragraph("**Pull Requests** in the sidebar works with the repository’s pull requests on "
                           "GitHub. It needs the GitHub CLI and a signed-in account (see **GitHub "
                           "Account**).")}),
            section(
                "Review a pull request",
                {bullets({"The list filters by **Open**, **Closed**, **Merged** or **All**.",
                          "**Conversation** shows the description, comments, reviews and CI checks, with a "
                          "comment field at the bottom.",
                          "**Files** shows every changed file with its diff.",
                          "**Commits** lists the pull request’s commits."})}),
            section("Act on a pull request",
                    {bullets({"**Check Out Branch** switches to the pull request’s branch.",
                              "**Merge** merges it on GitHub with a merge commit, a squash or a rebase, then "
                              "deletes the branch.",
                              "**Close** closes it without merging.",
                              "**Open on GitHub** shows it in your browser."})}),
            section(
                "Create a pull request",
                {steps({"Commit your work on a branch other than the main branch.",
                        "Click **Create Pull Request** in the toolbar.",
                        "Choose the branch to merge into, check the title (taken from the latest commit) and "
                        "add a description (Markdown is supported).",
                        "Tick **Create as draft** if it is not ready for review, then click **Create Pull "
                        "Request**."}),
                 paragraph("A branch that was never pushed, or has unpushed commits, is pushed first.")}),
        },
        // gitHubAccount
        {
            section(
                nullptr,
                {paragraph("Pindrel talks to GitHub through the GitHub CLI (`gh`). The sign-in is stored by "
                           "`gh` in the macOS keychain and shared with `gh` in the Terminal; Pindrel never "
                           "stores a password or token.")}),
            section(
                "Sign in",
                {steps({"Click **Sign In to GitHub…** at the bottom of the sidebar, or open **Settings** → "
                        "**Accounts** (⌘,).",
                        "Choose **Browser** and click **Sign In with Browser**. Pindrel shows a one-time "
                        "code and copies it to the clipboard.",
                        "Click **Copy Code and Open GitHub**, paste the code on the GitHub page and approve.",
                        "Pindrel notices the approval and shows “Signed in as …”."}),
                 paragraph(
                     "Alternatively, choose **Access Token** and paste a personal access token with the "
                     "`repo` and `read:org` scopes.")}),
            section(
                "Git over HTTPS",
                {paragraph("For remotes with HTTPS addresses, leave **Use this account for Git over HTTPS** "
                           "ticked when signing in, or click it later in **Settings** → **Accounts**. This "
                           "adds the GitHub CLI as a credential helper in your global Git configuration, so "
                           "pushes and pulls are authenticated. Remotes with SSH addresses (such as "
                           "`git@github.com:owner/repo.git`) keep using your SSH keys.")}),
            section("Expired sign-ins",
                    {paragraph("When the token expires or is revoked, the sidebar shows **Sign In to GitHub "
                               "Again** in orange. Signing in again replaces it; **Remove Account** in "
                               "**Settings** removes it.")}),
        },
        // shortcuts
        {
            section("Repository", {shortcuts({
                                      {"⌘O", "Open repository", "openRepository"},
                                      {"⌘R", "Refresh", "refresh"},
                                      {"⇧⌘F", "Fetch", "fetch"},
                                      {"⇧⌘P", "Pull", "pull"},
                                      {"⇧⌘U", "Push", "push"},
                                      {"⇧⌘B", "New branch", "newBranch"},
                                      {"⇧⌘S", "Stash changes", "stashChanges"},
                                  })}),
            section("Working", {shortcuts({
                                   {"⌘↩", "Commit (in Working Copy)", "commit"},
                                   {"↑ ↓", "Move through the commit list", ""},
                                   {"Double-click", "Stage or unstage a file", ""},
                               })}),
            section("App", {shortcuts({
                               {"⌘,", "Settings (GitHub account)", "settings"},
                               {"⌘?", "Pindrel Help", "pindrelHelp"},
                           })}),
        },
        // troubleshooting
        {
            section("“Doesn’t appear to be a Git repository”",
                    {paragraph("The folder is not inside a Git repository. Run `git init` in the Terminal to "
                               "create one, or open the folder that contains the `.git` folder.")}),
            section(
                "Push or pull fails with an authentication error",
                {bullets({"For HTTPS remotes, sign in to GitHub and make sure **Use for Git over HTTPS** is "
                          "set up (**Settings** → **Accounts**).",
                          "For SSH remotes, make sure your key is loaded: run `ssh -T git@github.com` in the "
                          "Terminal.",
                          "Pindrel cannot show password prompts, so credentials must come from a credential "
                          "helper or an SSH agent."})}),
            section("Pull Requests says it’s unavailable",
                    {bullets({"Install the GitHub CLI with `brew install gh`, then choose **Check Again** in "
                              "**Settings** → **Accounts**.",
                              "Sign in to GitHub (see **GitHub Account**).",
                              "Make sure the repository has a remote on `github.com`."})}),
            section(
                "Pull says branches have diverged",
                {paragraph("Both sides have new commits. Choose **Pull (Merge)** or **Pull (Rebase)** from "
                           "the **Pull** menu.")}),
            section("Something looks out of date",
                    {paragraph("Pindrel normally updates on its own within a second of a change. **Refresh** "
                               "(⌘R) reloads everything, for example in these cases."),
                     bullets({"Just after a Pindrel operation finishes: changes made in another application "
                              "during the next second are ignored.",
                              "When the repository is on a network drive, where macOS may not report file "
                              "changes."}),
                     paragraph(
                         "Files that Git ignores (for example those listed in `.gitignore`) never appear in "
                         "**Working Copy**, even after refreshing.")}),
        },
    }};
}

// Gives access to the one shared copy of the manual. Building it inside a function, not as a
// global, puts the work off until help is first asked for, so translate() is not called during
// static initialisation, before main() could install a translator.
const std::array<QList<HelpSection>, 13>& book() {
    // Initialised once, even if several threads arrive here together. The texts keep the language
    // in force at that moment, so a translator installed later does not change them. The static
    // lifetime is also what lets callers hold on to references into the table.
    static const std::array<QList<HelpSection>, 13> sections = buildBook();
    return sections;
}
} // namespace

// The returned reference stays valid until the program shuts down, so the caller need not copy the
// list.
const QList<HelpSection>& sections(HelpTopic topic) {
    // The enumerator's value is used directly as the index, and operator[] does not check its
    // range. The topic must therefore have a value from 0 to 12; a topic added to the enum without
    // a list in buildBook() would read past the end of the array.
    return book()[size_t(topic)];
}

// Flattens a topic into one string for plain substring matching. A query has to be lower-cased and
// normalised to form C in the same way before it is compared, or "Fetch" would miss "fetch". The
// string is put together anew at each call by walking the whole topic, so code that searches on
// every keystroke may want to keep the result.
QString searchText(HelpTopic topic) {
    // Title and summary are not part of the sections, so they are added here to let a topic be
    // found by its own name.
    QStringList texts{title(topic), summary(topic)};
    for (const HelpSection& section : sections(topic)) {
        // Introductory sections have no heading, and dereferencing an empty optional is undefined
        // behaviour.
        if (section.heading)
            texts << *section.heading;
        // No switch on the kind is needed: a prose block has no shortcuts and a shortcut block has
        // no texts, so one of the two steps below adds nothing.
        for (const HelpBlock& block : section.blocks) {
            // Appends all the entries of the block at once. They go in as stored, with Markdown
            // markers such as ** and backticks still in them.
            texts << block.texts;
            // The keys are the ones shown on the running platform, so a reader can search for a
            // shortcut as it appears in the table. The command is left out because it is an
            // internal name.
            for (const HelpShortcut& row : block.shortcuts)
                texts << row.keys << row.action;
        }
    }
    // The space keeps the last word of one text from running into the first word of the next.
    // Normalising comes last so that the result is in composed form whatever the lower-casing
    // produced: an "e" followed by a combining acute accent ends up as the single character "é".
    // Form C leaves symbols such as "…" and "⌘" as they are, so a query typed with three full
    // stops does not match an ellipsis.
    return texts.join(QLatin1Char(' ')).toLower().normalized(QString::NormalizationForm_C);
}
