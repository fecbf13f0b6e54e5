/*
 * Offers to apply, pop or delete one stash and keeps the stored copy of it current. Apply and pop
 * start a coroutine at once, while delete places a question on the repository model whose action
 * drops the stash. When the stash list changes, follow() updates the copy or disables the actions.
 */
#include "views/StashActions.h"

#include "model/RepositoryModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
// The model finds the stash by its hash when it runs, whatever its selector is by then.
QCoro::Task<> applyStash(std::shared_ptr<RepositoryModel> model, Stash stash, bool pop) {
    // The parameters are values because the coroutine can outlive the call; references to the
    // widget's members might dangle after a suspension.
    co_await model->applyStash(std::move(stash), pop);
}

// The model stores the question that holds this action, so a shared pointer there would form a
// cycle. The lock keeps the model alive while the drop runs.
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
    connect(m_apply, &QAction::triggered, this, [this] {
        if (!m_gone)
            applyStash(m_model, m_stash, false);
    });
    connect(m_pop, &QAction::triggered, this, [this] {
        if (!m_gone)
            applyStash(m_model, m_stash, true);
    });
    connect(m_delete, &QAction::triggered, this, &StashActions::confirmDelete);
    connect(m_model.get(), &RepositoryModel::stashesChanged, this, &StashActions::follow);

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
    if (m_gone)
        return;
    std::weak_ptr<RepositoryModel> weak = m_model;
    const Stash stash = m_stash;
    PendingConfirmation question(tr("Delete %1?").arg(stash.name),
                                 tr("“%1” will be permanently deleted.").arg(stash.message),
                                 tr("Delete Stash"), true, [weak, stash] { return dropStash(weak, stash); });
    // The id lets follow() recognise this question later.
    m_question = question.id;
    m_model->setPendingConfirmation(question);
}

bool StashActions::ownsPendingQuestion() const {
    const auto& pending = m_model->pendingConfirmation();
    // Another question may have taken the place of this one, and it must be left alone.
    return m_question && pending && pending->id == *m_question;
}

void StashActions::follow() {
    const QList<Stash>& stashes = m_model->stashes();
    const auto listed = std::find_if(stashes.cbegin(), stashes.cend(), [this](const Stash& candidate) {
        return candidate.hash == m_stash.hash;
    });
    m_gone = listed == stashes.cend();
    for (QAction* action : {m_apply, m_pop, m_delete})
        action->setEnabled(!m_gone);
    if (m_gone) {
        if (ownsPendingQuestion())
            m_model->setPendingConfirmation(std::nullopt);
        m_question.reset();
        return;
    }
    // Compared before the copy is overwritten. After a push stash@{0} becomes stash@{1}: the hash
    // still matches but the name differs.
    const bool renamed = listed->name != m_stash.name;
    m_stash = *listed;
    // A question still on screen asks again under the stash's new selector.
    if (renamed && ownsPendingQuestion())
        confirmDelete();
}
