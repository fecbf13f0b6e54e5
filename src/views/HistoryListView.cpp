#include "views/HistoryListView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

HistoryListView::HistoryListView(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("clock.arrow.circlepath"), tr("History"), QString(), this));
}
