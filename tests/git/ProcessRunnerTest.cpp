/*
 * Runs real child processes, mostly through /bin/sh, and checks the environment they get, the
 * output they return and the text of the error raised when they fail. The environment tests set
 * variables of the test program itself with ScopedVariable and then compare what
 * processEnvironment builds from them. Tests that need only a script, accepted exit codes and
 * input go through runShell; those that need a folder, overrides, a size bound or an output
 * consumer call the run functions directly. Expected failures pass through failureOf, which yields
 * the error's message for comparison. The last test runs two children at once and orders their
 * steps through marker files.
 */
#include "git/ProcessRunner.h"

#include "git/GitError.h"
#include "platform/ChildProcess.h"
#include "support/Await.h"
#include "support/Failures.h"
#include "support/GTestQt.h"
#include "support/ScopedVariable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// The script is a single argument after -c, so a failure without output quotes it whole, as in "sh
// -c exit 2 failed with exit code 2." An exit code outside the accepted set raises an error
// instead of returning the output. No input and an empty input are different cases: the first
// gives the child the null device, the second a pipe that ends at once.
QByteArray runShell(const QString& script, const QSet<int>& accepted = {0},
                    const std::optional<QByteArray>& input = std::nullopt) {
    return runProcess(kShell, {QStringLiteral("-c"), script}, std::nullopt, input, {}, accepted);
}

} // namespace

// The two leading folders come first whatever is inherited, followed by the inherited absolute
// entries in their order. Only when no absolute entry is left do the four system folders fill in:
// ".:bin" leaves none and gets them, while ":/a::/b:" leaves /a and /b and does not. "~/z" counts
// as relative, since only a shell expands the tilde.
TEST(ProcessEnvironment, SearchPathPutsTheFixedFoldersFirst) {
    struct Case {
        // No value stands for an unset variable, which is a separate case from one set to an empty
        // string.
        std::optional<QByteArray> path;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        // An empty search path would otherwise name the current folder.
        {QByteArray(""), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        {QByteArray("::"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        {QByteArray(":/a::/b:"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/a:/b")},
        // Relative entries would name folders of the work tree that git runs in.
        {QByteArray(".:bin:/a:./x:../y:~/z:/b"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/a:/b")},
        {QByteArray(".:bin"),
         QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        // No duplicate is removed.
        {QByteArray("/usr/local/bin:/x"),
         QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/local/bin:/x")},
    };
    for (const Case& c : cases) {
        ScopedVariable path("PATH", c.path);
        EXPECT_EQ(processEnvironment({}).value(QStringLiteral("PATH")), c.expected)
            << (c.path ? c.path->toStdString() : "(unset)");
    }
}

// Inherited variables are filtered first and the overrides are laid on top, so an override wins
// over both an inherited value and a computed one.
TEST(ProcessEnvironment, DropsLoaderAndRemovedVariablesThenAppliesOverrides) {
    ScopedVariable dyld("DYLD_INSERT_LIBRARIES", QByteArray("/tmp/x.dylib"));
    ScopedVariable xpc("__XPC_DYLD_LIBRARY_PATH", QByteArray("/tmp"));
    // Holds the dropped prefix in the middle of its name, so a filter that searched for the text
    // anywhere would wrongly remove it.
    ScopedVariable nearMiss("XDYLD_KEEP", QByteArray("kept"));
    ScopedVariable gitDir("GIT_DIR", QByteArray("/elsewhere/.git"));
    ScopedVariable editor("GIT_EDITOR", QByteArray("vim"));

    const Environment environment =
        processEnvironment({{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
                            {QStringLiteral("PATH"), QStringLiteral("/only")}},
                           {QStringLiteral("GIT_DIR")});
    EXPECT_FALSE(environment.contains(QStringLiteral("DYLD_INSERT_LIBRARIES")));
    EXPECT_FALSE(environment.contains(QStringLiteral("__XPC_DYLD_LIBRARY_PATH")));
    EXPECT_FALSE(environment.contains(QStringLiteral("GIT_DIR")));
    EXPECT_EQ(environment.value(QStringLiteral("XDYLD_KEEP")), QStringLiteral("kept"));
    EXPECT_EQ(environment.value(QStringLiteral("GIT_EDITOR")), QStringLiteral("true"));
    // The override replaces the whole search path; the fixed folders are not put in front of it.
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), QStringLiteral("/only"));
    // A variable that no rule touches passes through unchanged.
    EXPECT_EQ(environment.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));
}

// LC_ALL would override LC_MESSAGES=C, so it has to go, but dropping it alone would change the
// character set. Its value is therefore copied to the other categories: with LC_ALL at de_DE.UTF-8
// an inherited LC_CTYPE of fr_FR.UTF-8 had no effect before and becomes de_DE.UTF-8. LANGUAGE goes
// too, because it can select translated messages by itself.
TEST(ProcessEnvironment, MessagesAreUntranslatedAndTheCharacterSetIsKept) {
    using Variables = QMap<QString, QString>;
    struct Case {
        const char* name;
        // Names from the list below that are not given here are unset for the case.
        Variables inherited;
        Variables expected; // an empty value: the variable is absent
    } cases[] = {
        {"LC_ALL outranks the categories, so its value moves to them",
         {{"LC_ALL", "de_DE.UTF-8"}, {"LC_CTYPE", "fr_FR.UTF-8"}, {"LANGUAGE", "de:en"}},
         {{"LC_ALL", ""},
          {"LC_CTYPE", "de_DE.UTF-8"},
          {"LC_TIME", "de_DE.UTF-8"},
          {"LC_MESSAGES", "C"},
          {"LANGUAGE", ""}}},
        {"LANG and LC_CTYPE stay",
         {{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "de_DE.ISO-8859-1"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
         {{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "de_DE.ISO-8859-1"}, {"LC_TIME", ""}, {"LC_MESSAGES", "C"}}},
        {"nothing set", {}, {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LC_MESSAGES", "C"}}},
    };
    // Each case sets or unsets all six, so the locale of the machine running the tests cannot
    // change the result.
    const char* const names[] = {"LC_ALL", "LC_CTYPE", "LC_TIME", "LC_MESSAGES", "LANG", "LANGUAGE"};
    for (const Case& c : cases) {
        // Owned by the loop body, so the variables stay in place until the checks of this case are
        // done.
        std::vector<std::unique_ptr<ScopedVariable>> scoped;
        for (const char* name : names) {
            const QString value = c.inherited.value(QString::fromLatin1(name));
            scoped.push_back(std::make_unique<ScopedVariable>(
                name, value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value.toUtf8())));
        }
        const Environment environment = processEnvironment({});
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // Absence is checked with contains, because value alone could not tell a missing
            // variable from an empty one.
            if (it.value().isEmpty())
                EXPECT_FALSE(environment.contains(it.key())) << c.name << ": " << it.key().toStdString();
            else
                EXPECT_EQ(environment.value(it.key()), it.value())
                    << c.name << ": " << it.key().toStdString();
        }
    }
}

// The script prints the folder before the environment, so the first line is the working directory
// and the rest are variables.
TEST(RunProcess, ChildSeesTheBuiltEnvironmentAndWorkingDirectory) {
    ScopedVariable dyld("DYLD_LIBRARY_PATH", QByteArray("/tmp"));
    ScopedVariable removed("GIT_INDEX_FILE", QByteArray("/tmp/index"));
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/cwd-XXXXXX"));
    const QString output = QString::fromUtf8(
        runProcess(kShell, {QStringLiteral("-c"), QStringLiteral("pwd; env")}, folder.path(), std::nullopt,
                   {{QStringLiteral("PINDREL_OVERRIDE"), QStringLiteral("a b=c")}}, {0},
                   {QStringLiteral("GIT_INDEX_FILE")}));
    const QStringList lines = output.split(QLatin1Char('\n'));
    // The temporary folder may be reached through a symbolic link, so the resolved path is
    // compared.
    EXPECT_EQ(lines.value(0), QDir(folder.path()).canonicalPath());
    // The space and the second equals sign must arrive as part of the value.
    EXPECT_TRUE(lines.contains(QStringLiteral("PINDREL_OVERRIDE=a b=c")));
    // Searches the whole output, so the name may not turn up inside another variable's line
    // either.
    EXPECT_FALSE(output.contains(QStringLiteral("DYLD_LIBRARY_PATH")));
    EXPECT_FALSE(output.contains(QStringLiteral("GIT_INDEX_FILE")));
}

TEST(RunProcess, ReturnsStandardOutputForAnAcceptedExit) {
    // Standard error is left out of the result, and text on it does not make an accepted exit a
    // failure.
    EXPECT_EQ(runShell(QStringLiteral("printf 'out\\n'; printf 'noise' >&2")), QByteArray("out\n"));
    // With 1 in the accepted set the output comes back; with the default set the same script would
    // raise an error.
    EXPECT_EQ(runShell(QStringLiteral("printf partial; exit 1"), {0, 1}), QByteArray("partial"));
    // An empty input still counts as input: the child reads end of file from a pipe.
    EXPECT_EQ(runShell(QStringLiteral("cat; echo end"), {0}, QByteArray()), QByteArray("end\n"));
    // Without input the child reads the null device and does not wait.
    EXPECT_EQ(runShell(QStringLiteral("cat; echo end")), QByteArray("end\n"));
}

TEST(RunProcess, BoundedRunEndsAChildThatWritesOn) {
    // Endless output: the run comes back at the bound with the child ended.
    const BoundedOutput endless =
        runProcessBounded(kShell, {QStringLiteral("-c"), QStringLiteral("yes line")}, std::nullopt,
                          std::nullopt, {}, {0}, 100000);
    EXPECT_TRUE(endless.truncated);
    // Each "line" with its line break is five bytes, so the bound falls after exactly 20000 lines.
    // The run does not throw although the child never exits with an accepted code by itself.
    EXPECT_EQ(endless.data.size(), 100000);
    EXPECT_TRUE(endless.data.startsWith("line\nline\n"));

    // Within the bound the exit status is judged as usual.
    const BoundedOutput small = runProcessBounded(
        kShell, {QStringLiteral("-c"), QStringLiteral("printf abc")}, std::nullopt, std::nullopt, {}, {0}, 3);
    // Three bytes against a bound of three: output that just fills the bound is not truncated.
    EXPECT_FALSE(small.truncated);
    EXPECT_EQ(small.data, QByteArray("abc"));
    EXPECT_THROW(runProcessBounded(kShell, {QStringLiteral("-c"), QStringLiteral("printf x; exit 2")},
                                   std::nullopt, std::nullopt, {}, {0}, 100),
                 GitError);
}

TEST(RunProcess, StreamedRunHandsOverItsOutputAndKeepsOnlyItsEnd) {
    // Ten megabytes go to the consumer; what the run itself holds is a short tail.
    qsizetype consumed = 0;
    QByteArray first;
    const ProcessOutput streamed = runProcessToEnd(
        kShell, {QStringLiteral("-c"), QStringLiteral("yes line | head -c 10000000; printf 'é END'")},
        std::nullopt, std::nullopt, {}, {}, nullptr, std::nullopt, [&](QByteArrayView piece) {
            // Keeps the start of the first piece that has content; the minimum stops the view from
            // reaching past a shorter piece.
            if (first.isEmpty())
                first = piece.first(std::min<qsizetype>(10, piece.size())).toByteArray();
            consumed += piece.size();
        });
    // The six bytes are the two of "é" in UTF-8, the space and "END". The ten million before them
    // are two million whole lines.
    EXPECT_EQ(consumed, 10000000 + 6);
    EXPECT_TRUE(first.startsWith("line\nline\n"));
    // The upper limit shows that the output was not collected, the lower one that a useful tail
    // remains.
    EXPECT_LE(streamed.standardOutput.size(), 64 * 1024);
    EXPECT_GE(streamed.standardOutput.size(), 1000);
    EXPECT_TRUE(streamed.standardOutput.endsWith("line\né END"));
    EXPECT_FALSE(streamed.truncated);

    // A failure without error output is told by the end of standard output.
    const OutputConsumer ignore = [](QByteArrayView) {};
    // Each "é" line is three bytes, and with "last" the child writes 1000004. A tail of exactly
    // 65536 bytes would begin at offset 934468, one byte into an "é", so a plain cut would leave
    // half a character.
    const QString message = failureOf([&] {
        runProcessStreaming(
            kShell, {QStringLiteral("-c"), QStringLiteral("yes é | head -c 999999; echo last; exit 3")},
            std::nullopt, std::nullopt, {}, {0}, {}, nullptr, ignore);
    });
    // Cut where a character begins, so no replacement character stands at its start.
    EXPECT_TRUE(message.startsWith(QStringLiteral("é\n"))) << message.left(5).toStdString();
    // The line break that echo writes after "last" is trimmed from the message.
    EXPECT_TRUE(message.endsWith(QStringLiteral("é\nlast"))) << message.right(20).toStdString();
    EXPECT_LE(message.size(), 64 * 1024);
    // Once there is error output, it alone forms the message and "out" is not mentioned.
    EXPECT_EQ(failureOf([&] {
                  runProcessStreaming(
                      kShell, {QStringLiteral("-c"), QStringLiteral("echo out; echo bad >&2; exit 1")},
                      std::nullopt, std::nullopt, {}, {0}, {}, nullptr, ignore);
              }),
              QStringLiteral("bad"));
}

// The message is the trimmed standard error, or the trimmed standard output if that is blank, or
// else the command with its exit code. In the second case standard error holds only white space,
// so "from stdout" is used. The byte 0377 is not valid UTF-8 and becomes one replacement
// character.
TEST(RunProcess, FailureMessages) {
    struct Case {
        QString script;
        QString expected;
    } cases[] = {
        {QStringLiteral("printf 'bad thing\\n' >&2; exit 1"), QStringLiteral("bad thing")},
        {QStringLiteral("printf ' \\n\\t' >&2; printf '  from stdout \\n'; exit 128"),
         QStringLiteral("from stdout")},
        {QStringLiteral("exit 2"), QStringLiteral("sh -c exit 2 failed with exit code 2.")},
        {QStringLiteral("printf 'a\\377b' >&2; exit 1"), QStringLiteral("a\uFFFDb")},
        // A NUL in the output does not cut the message.
        {QStringLiteral("printf 'x\\000y' >&2; exit 1"), QString::fromUtf8("x\0y", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { runShell(c.script); }), c.expected) << c.script.toStdString();
}

TEST(RunProcess, SignalledChildAlwaysFailsAndNamesTheSignal) {
    // Signal 1 would pass a {0, 1} check if the signal number were taken for an exit code.
    EXPECT_EQ(failureOf([] {
                  // The shell signals itself through $$, so the direct child ends by the signal
                  // and not some process below it. The number in the message is that of the
                  // signal.
                  runShell(QStringLiteral("kill -HUP $$"), {0, 1});
              }),
              QStringLiteral("sh -c kill -HUP $$ failed with exit code 1."));
    EXPECT_EQ(failureOf([] {
                  // KILL is signal 9, which the accepted set holds as an exit code, and the run
                  // must fail all the same.
                  runShell(QStringLiteral("echo dying >&2; kill -KILL $$"), {0, 9});
              }),
              QStringLiteral("dying"));
}

TEST(RunProcess, LaunchFailures) {
    // The message gives the last part of the path and the system's error text.
    EXPECT_EQ(failureOf([] {
                  runProcess(QStringLiteral("/nonexistent/tool"), {}, std::nullopt, std::nullopt, {}, {0});
              }),
              QStringLiteral("Unable to launch tool: No such file or directory"));
    // A missing working folder is reported under the program's name, although /bin/sh itself
    // exists.
    EXPECT_EQ(failureOf([] {
                  runProcess(kShell, {QStringLiteral("-c"), QStringLiteral("true")},
                             QStringLiteral("/nonexistent/folder"), std::nullopt, {}, {0});
              }),
              QStringLiteral("Unable to launch sh: No such file or directory"));
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/noexec-XXXXXX"));
    const QString plain = folder.filePath(QStringLiteral("plain"));
    // Creates an empty file without execute permission, so launching it is refused.
    QFile(plain).open(QIODevice::WriteOnly);
    EXPECT_EQ(failureOf([&] { runProcess(plain, {}, std::nullopt, std::nullopt, {}, {0}); }),
              QStringLiteral("Unable to launch plain: Permission denied"));
}

TEST(RunProcess, ServesAllThreeStreamsAtOnce) {
    const QByteArray megabyte(1 << 20, 'm');
    // A megabyte is more than a pipe holds. Writing all the input before reading any output would
    // leave cat stuck on its output and the program stuck on its input.
    EXPECT_EQ(runProcess(QStringLiteral("/bin/cat"), {}, std::nullopt, megabyte, {}, {0}), megabyte);

    // A megabyte on standard error before any standard output.
    const QString bigError = QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' e >&2; printf done");
    // Reading standard output to its end first would hang here, because the child cannot reach
    // printf until its error output has been drained.
    EXPECT_EQ(runShell(bigError), QByteArray("done"));
    // The full megabyte is the message; this kind of run does not shorten it to a tail.
    EXPECT_EQ(
        failureOf([] { runShell(QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' e >&2; exit 3")); }),
        QString(1 << 20, QLatin1Char('e')));
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotBreakTheProgram) {
    // The write fails with a broken pipe; the program must neither die nor report it.
    const QByteArray megabyte(1 << 20, 'i');
    EXPECT_EQ(runProcess(QStringLiteral("/bin/true"), {}, std::nullopt, megabyte, {}, {0}), QByteArray());
    // The child's exit code decides the message, not the failed write.
    EXPECT_EQ(failureOf([&] { runShell(QStringLiteral("exit 4"), {0}, megabyte); }),
              QStringLiteral("sh -c exit 4 failed with exit code 4."));
}

TEST(RunProcess, ConcurrentChildDoesNotInheritAnotherRunsPipes) {
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/concurrent-XXXXXX"));
    // The script creates this file and the test waits for it; the other file goes the opposite way
    // and lets the script read its input.
    const QString started = folder.filePath(QStringLiteral("started"));
    const QString go = folder.filePath(QStringLiteral("go"));
    const QByteArray megabyte(1 << 20, 'c');

    // The short run's input writer blocks on a full pipe until the child starts reading, so its
    // pipe is open in the program while the long-lived child is spawned. A leaked copy of the
    // input pipe's write end would keep `cat` from ever seeing end of file.
    const QString script =
        QStringLiteral("touch '%1'; while [ ! -e '%2' ]; do sleep 0.01; done; cat").arg(started, go);
    QFuture<QByteArray> shortRun =
        QtConcurrent::run(blockingPool(), [&] { return runShell(script, {0}, megabyte); });
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }));

    // Waits in `read line` for as long as its input stays open, so it outlives the short run
    // unless it is ended.
    ChildProcess longLived;
    ChildProcess::Options options;
    options.executable = kShell;
    options.arguments = {QStringLiteral("-c"), QStringLiteral("read line")};
    options.environment = processEnvironment({});
    options.input = ChildProcess::Input::Pipe;
    ASSERT_EQ(longLived.start(options), std::nullopt);
    // Created only after the second child has started. Earlier, the short run could finish and
    // close its pipe before there was a child to inherit it.
    QFile(go).open(QIODevice::WriteOnly);

    // Kept in a variable so that the long-lived child is ended before the result is asserted. With
    // a leaked pipe this wait would run out, as cat would still be waiting for end of file.
    const bool finished = waitUntil([&] { return shortRun.isFinished(); }, 30000);
    longLived.input().reset();
    longLived.terminate();
    longLived.waitForExit();
    // Ending the other child has closed any leaked copy, so this returns even in the failing case.
    // The task uses the script and the input by reference and must be done before the assertion
    // can leave the test.
    shortRun.waitForFinished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(shortRun.result(), megabyte);
}
