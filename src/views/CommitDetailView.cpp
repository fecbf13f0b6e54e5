#include "views/CommitDetailView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

CommitDetailView::CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                                   std::function<void(const QString&)> onSelectCommit, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_hash(std::move(hash))
    , m_onSelectCommit(std::move(onSelectCommit)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EmptyStateView(QStringLiteral("clock"), tr("Commit"), QString(), this));
}
