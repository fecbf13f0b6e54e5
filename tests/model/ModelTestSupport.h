#pragma once

#include "model/RepositoryModel.h"
#include "platform/PlatformText.h"
#include "support/TempRepo.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>

// What every pull-request step says when gh is not installed, in the platform's words.
inline QString missingGhMessage() {
    return PlatformText::text(
        QStringLiteral("The GitHub CLI (gh) wasn’t found. Install it with “brew install "
                       "gh”, then run “gh auth login” in Terminal."));
}

// A model of the repository, with the given gh (none: no GitHub CLI).
inline std::shared_ptr<RepositoryModel> makeModel(const TempRepo& repo,
                                                  std::optional<QString> gh = std::nullopt) {
    return RepositoryModel::create(repo.path(), std::move(gh));
}

// The model's working copy lists a change of that path.
inline bool hasPath(const RepositoryModel& model, const QString& path) {
    return std::any_of(model.workingCopy().cbegin(), model.workingCopy().cend(),
                       [&](const WorkingCopyItem& item) { return item.path == path; });
}

// Appends `count` linear commits to the branch through fast-import (quick for thousands).
inline void importCommits(const TempRepo& repo, int count, const QString& branch = QStringLiteral("main")) {
    const bool exists = repo.gitStatus({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                        QStringLiteral("-q"), QStringLiteral("refs/heads/") + branch}) == 0;
    QByteArray script;
    for (int i = 1; i <= count; ++i) {
        const QByteArray message = "commit " + QByteArray::number(i) + "\n";
        script += "commit refs/heads/" + branch.toUtf8() + "\n";
        script += "committer Test <t@example.com> " + QByteArray::number(1700000000 + i) + " +0000\n";
        script += "data " + QByteArray::number(message.size()) + "\n" + message;
        if (i == 1 && exists)
            script += "from refs/heads/" + branch.toUtf8() + "^0\n";
        script += "M 644 inline file.txt\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
    }
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, script);
}
