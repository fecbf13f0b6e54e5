#include "github/gui/PullRequestDetailView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

PullRequestDetailView::PullRequestDetailView(std::shared_ptr<RepositoryModel> model, qint64 number,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_number(number) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("arrow.triangle.pull"), tr("Pull Request"), QString(), this));
}
