#include "views/StashListView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

StashListView::StashListView(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EmptyStateView(QStringLiteral("tray"), tr("Stashes"), QString(), this));
}
