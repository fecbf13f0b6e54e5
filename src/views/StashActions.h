#pragma once

#include "git/GitTypes.h"

#include <QWidget>
#include <memory>

class QAction;
class RepositoryModel;

// "Apply", "Pop" and "Delete…" for one stash, as a row of buttons. The actions themselves can
// also be put into a menu.
class StashActions : public QWidget {
    Q_OBJECT
public:
    StashActions(std::shared_ptr<RepositoryModel> model, Stash stash, QWidget* parent = nullptr);

    QAction* applyAction() const { return m_apply; }
    QAction* popAction() const { return m_pop; }
    QAction* deleteAction() const { return m_delete; }

    // Stores the destructive question whose action drops the stash.
    void confirmDelete();

private:
    std::shared_ptr<RepositoryModel> m_model;
    Stash m_stash;
    QAction* m_apply;
    QAction* m_pop;
    QAction* m_delete;
};
