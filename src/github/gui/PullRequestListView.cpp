#include "github/gui/PullRequestListView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

PullRequestListView::PullRequestListView(AppState* appState, std::shared_ptr<RepositoryModel> model,
                                         QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_model(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("arrow.triangle.pull"), tr("Pull Requests"), QString(), this));
}
