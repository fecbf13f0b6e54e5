#include "views/StashActions.h"

#include "model/RepositoryModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
QCoro::Task<> applyStash(std::shared_ptr<RepositoryModel> model, Stash stash, bool pop) {
    co_await model->applyStash(std::move(stash), pop);
}

QCoro::Task<> dropStash(std::weak_ptr<RepositoryModel> weakModel, Stash stash) {
    if (auto model = weakModel.lock())
        co_await model->dropStash(std::move(stash));
}
} // namespace

StashActions::StashActions(std::shared_ptr<RepositoryModel> model, Stash stash, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_stash(std::move(stash))
    , m_apply(new QAction(tr("Apply"), this))
    , m_pop(new QAction(tr("Pop"), this))
    , m_delete(new QAction(tr("Delete…"), this)) {
    connect(m_apply, &QAction::triggered, this, [this] { applyStash(m_model, m_stash, false); });
    connect(m_pop, &QAction::triggered, this, [this] { applyStash(m_model, m_stash, true); });
    connect(m_delete, &QAction::triggered, this, &StashActions::confirmDelete);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : {m_apply, m_pop, m_delete}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(button);
    }
}

void StashActions::confirmDelete() {
    std::weak_ptr<RepositoryModel> weak = m_model;
    const Stash stash = m_stash;
    m_model->setPendingConfirmation(PendingConfirmation(
        tr("Delete %1?").arg(stash.name), tr("“%1” will be permanently deleted.").arg(stash.message),
        tr("Delete Stash"), true, [weak, stash] { return dropStash(weak, stash); }));
}
