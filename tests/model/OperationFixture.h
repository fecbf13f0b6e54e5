#pragma once

#include "GitTrace.h"
#include "model/RepositoryModel.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The added and removed lines of a parsed diff, marked "+" and "-", and with context the lines
// around them, marked " ".
inline QStringList changedLines(const QList<DiffLine>& lines, bool withContext = false) {
    QStringList result;
    for (const DiffLine& line : lines) {
        if (line.kind == DiffLine::Kind::Addition)
            result.append(QLatin1Char('+') + line.text);
        else if (line.kind == DiffLine::Kind::Deletion)
            result.append(QLatin1Char('-') + line.text);
        else if (withContext && line.kind == DiffLine::Kind::Context)
            result.append(QLatin1Char(' ') + line.text);
    }
    return result;
}

// A model over a real temporary repository, with the git commands it runs traced (the
// arguments after the fixed prefix) and the progress texts it shows recorded.
class OperationFixture : public ::testing::Test {
protected:
    // A model for `repository` (default: the fixture's own repo) with an optional gh stand-in.
    std::shared_ptr<RepositoryModel> makeModel(std::optional<QString> gh = std::nullopt,
                                               const TempRepo* repository = nullptr) {
        auto made = RepositoryModel::create((repository ? repository : &repo)->path(), std::move(gh));
        QObject::connect(made.get(), &RepositoryModel::activityChanged, made.get(), [this, raw = made.get()] {
            if (raw->activity())
                activities.append(*raw->activity());
        });
        return made;
    }

    // Loads refs, history, working copy and stashes, then forgets what that ran.
    void loadAll(RepositoryModel& target) {
        await(target.reloadAll());
        trace.clear();
    }

    // A branch row as the sidebar hands it over, taken from the loaded lists.
    static SidebarRef row(const RepositoryModel& target, const QString& fullName) {
        for (const auto* list : {&target.localBranches(), &target.remoteBranches(), &target.tags()})
            for (const SidebarRef& ref : *list)
                if (ref.ref.fullName == fullName)
                    return ref;
        ADD_FAILURE() << "no ref " << fullName.toStdString();
        return {};
    }

    bool ran(const QStringList& command) const { return trace.commands().contains(command); }

    // The commands the model ran whose command is `name`, e.g. "push" (after a leading
    // "--literal-pathspecs", if any).
    QList<QStringList> commandsNamed(const QString& name) const {
        QList<QStringList> result;
        for (const QStringList& command : trace.commands()) {
            const int at = command.value(0) == QStringLiteral("--literal-pathspecs") ? 1 : 0;
            if (command.value(at) == name)
                result.append(command);
        }
        return result;
    }

    // The four reloads of an operation ran (their commands appear in this order).
    bool reloadedEverything() const {
        const QStringList firsts = [&] {
            QStringList names;
            for (const QStringList& command : trace.commands())
                if (!command.isEmpty())
                    names.append(command.first());
            return names;
        }();
        const qsizetype refs = firsts.lastIndexOf(QStringLiteral("for-each-ref"));
        const qsizetype log = firsts.lastIndexOf(QStringLiteral("log"));
        const qsizetype status = firsts.lastIndexOf(QStringLiteral("status"));
        const qsizetype stash = firsts.lastIndexOf(QStringLiteral("stash"));
        return refs >= 0 && refs < log && log < status && status < stash;
    }

    TempRepo repo;
    GitTrace trace;
    QStringList activities;
};
