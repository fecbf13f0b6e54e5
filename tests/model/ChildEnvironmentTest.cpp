/*
 * Checks which environment the git processes run for the model end up with. One test puts relative
 * entries at the front of PATH and watches whether a planted ssh runs during a fetch. The other
 * asks for German messages and checks that a refused branch deletion still turns into a question.
 * Both change the test process's own variables before they build the model, and build a new model
 * for each case.
 */
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Writes an executable shell script.
void writeScript(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE only leaves this helper when it fails. The calling test carries on, with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Without the execute bit a PATH search passes over the file, and the test would succeed
    // without testing anything.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// What git says when asked to delete a branch that does not exist, run with the variables.
QString refusalUnder(const QStringList& variables) {
    QProcess git;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // "LANGUAGE=de" becomes the name "LANGUAGE" and the value "de". The second section runs to the
    // end, so a value may itself contain "=".
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    git.setProcessEnvironment(environment);
    git.setWorkingDirectory(QDir::tempPath());
    git.start(QStringLiteral("/usr/bin/git"),
              {QStringLiteral("branch"), QStringLiteral("-d"), QStringLiteral("no-such-branch")});
    // If git cannot be started the result is empty for every set of variables, so the caller's
    // comparison finds them equal and skips its test.
    git.waitForFinished();
    return QString::fromUtf8(git.readAllStandardError());
}

} // namespace

TEST(ChildEnvironment, RelativeSearchPathEntriesNeverRunTheWorkTreesPrograms) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    // Nothing listens on port 1, so the real ssh fails at once.
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
              QStringLiteral("ssh://127.0.0.1:1/repo.git")});
    const QString marker = repo.path() + QStringLiteral(".ran");
    // The script fails just as the real ssh does, so the fetch ends in an error either way and
    // only the marker shows which one ran.
    const QByteArray body = "touch '" + QFile::encodeName(marker) + "'\nexit 1\n";
    writeScript(repo.filePath(QStringLiteral("ssh")), body);
    // Seen from the work tree, "." finds the first copy, while "bin" and "./bin" find the second.
    writeScript(repo.filePath(QStringLiteral("bin/ssh")), body);
    const QByteArray inherited = qgetenv("PATH");

    for (const QByteArray& entry : {QByteArray("."), QByteArray("bin"), QByteArray("./bin")}) {
        // The relative entry comes first so that its ssh would win over the real one.
        ScopedVariable path("PATH", entry + ":" + inherited);
        auto model = makeModel(repo);
        await(model->reloadAll());
        await(model->fetch());
        EXPECT_TRUE(model->operationError()) << entry.toStdString();
        EXPECT_FALSE(QFile::exists(marker))
            << "the work tree's ssh ran for PATH entry " << entry.toStdString();
        // Keeps a marker left by one entry from failing the entries after it.
        QFile::remove(marker);
    }
}

TEST(ChildEnvironment, GitsMessagesAreReadUntranslatedUnderAGermanLocale) {
    if (!QFile::exists(QStringLiteral("/usr/share/locale/de/LC_MESSAGES/git.mo")))
        GTEST_SKIP() << "git's German translation (/usr/share/locale/de/LC_MESSAGES/git.mo) is not installed";
    // gettext takes the language from LANGUAGE whatever the locale, LC_ALL included.
    if (refusalUnder({QStringLiteral("LANGUAGE=de"), QStringLiteral("LC_ALL=C.UTF-8")}) ==
        refusalUnder({QStringLiteral("LANGUAGE=en"), QStringLiteral("LC_ALL=C.UTF-8")}))
        GTEST_SKIP() << "git does not translate its messages on this system";

    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("unmerged")});
    // This commit is reachable from "unmerged" but not from main, which is why git refuses a plain
    // delete.
    repo.commitFile(QStringLiteral("u.txt"), "u\n", QStringLiteral("only here"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});

    // LC_ALL overrides LC_MESSAGES, which overrides LANG. The second case therefore takes the
    // locale from the lower two.
    struct Case {
        const char* name;
        std::optional<QByteArray> all, messages, lang;
    } cases[] = {
        {"LC_ALL", QByteArray("C.UTF-8"), std::nullopt, std::nullopt},
        {"LC_MESSAGES and LANG", std::nullopt, QByteArray("C.UTF-8"), QByteArray("C.UTF-8")},
    };
    for (const Case& c : cases) {
        ScopedVariable language("LANGUAGE", QByteArray("de"));
        ScopedVariable all("LC_ALL", c.all);
        ScopedVariable messages("LC_MESSAGES", c.messages);
        ScopedVariable lang("LANG", c.lang);
        auto model = makeModel(repo);
        await(model->reloadAll());

        // Git's refusal to lose commits is recognised and becomes the question.
        SidebarRef unmerged;
        for (const SidebarRef& branch : model->localBranches())
            if (branch.ref.name == QStringLiteral("unmerged"))
                unmerged = branch;
        // An empty name means the loop found no such branch, so the test stops before it asks for
        // a deletion.
        ASSERT_FALSE(unmerged.ref.fullName.isEmpty()) << c.name;
        await(model->deleteBranch(unmerged, false));
        EXPECT_FALSE(model->operationError()) << c.name << ": " << model->operationError()->toStdString();
        ASSERT_TRUE(model->pendingConfirmation()) << c.name;
        EXPECT_EQ(model->pendingConfirmation()->actionTitle, QStringLiteral("Delete Anyway"));
    }
}
