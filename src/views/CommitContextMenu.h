#pragma once

#include "git/GitTypes.h"
#include "model/ModelTypes.h"

#include <QMenu>
#include <memory>
#include <optional>

class RepositoryModel;

// The context menu of a commit row: new branch or tag here, cherry-pick, revert, reset the
// current branch here, check the commit out, copy its hash or subject. It runs nothing itself:
// it opens a sheet, stores a question, or starts one model operation that nobody awaits.
class CommitContextMenu : public QMenu {
    Q_OBJECT
public:
    // Reads the current branch now, for the reset submenu and its questions.
    CommitContextMenu(std::shared_ptr<RepositoryModel> model, Commit commit, QWidget* parent = nullptr);

    const Commit& commit() const { return m_commit; }
    // The branch the reset items name, as it was when the menu was built; none without one.
    const std::optional<QString>& branchName() const { return m_branchName; }

    // Store the question; confirming resets hard (or checks out) only while the current branch
    // is still the one that was current when asked (or HEAD still detached); otherwise the
    // user is told and nothing changes.
    static void confirmHardReset(const std::shared_ptr<RepositoryModel>& model, const Commit& commit,
                                 const QString& branchName);
    static void confirmCheckout(const std::shared_ptr<RepositoryModel>& model, const Commit& commit,
                                const std::optional<QString>& branchName);

private:
    std::shared_ptr<RepositoryModel> m_model;
    Commit m_commit;
    std::optional<QString> m_branchName;
};
