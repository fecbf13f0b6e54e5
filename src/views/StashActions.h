#pragma once

#include "git/GitTypes.h"

#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class RepositoryModel;

// "Apply", "Pop" and "Delete…" for one stash, as a row of buttons. The actions themselves can
// also be put into a menu.
//
// The stash is followed by its hash through changes of the stash list: its selector shifts
// when stashes are pushed or dropped, so texts use the current one; once the stash is gone the
// actions are disabled and a deletion question still waiting for an answer is withdrawn.
class StashActions : public QWidget {
    Q_OBJECT
public:
    StashActions(std::shared_ptr<RepositoryModel> model, Stash stash, QWidget* parent = nullptr);

    QAction* applyAction() const { return m_apply; }
    QAction* popAction() const { return m_pop; }
    QAction* deleteAction() const { return m_delete; }

    // The stash as last listed; its name is the current selector while it exists.
    const Stash& stash() const { return m_stash; }

    // Stores the destructive question whose action drops the stash.
    void confirmDelete();

private:
    void follow();
    bool ownsPendingQuestion() const;

    std::shared_ptr<RepositoryModel> m_model;
    Stash m_stash;
    bool m_gone = false;
    std::optional<QUuid> m_question;
    QAction* m_apply;
    QAction* m_pop;
    QAction* m_delete;
};
