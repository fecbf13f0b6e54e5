#include "views/WorkingCopyDiffView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

WorkingCopyDiffView::WorkingCopyDiffView(std::shared_ptr<RepositoryModel> model, WorkingCopyItem item,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_item(std::move(item)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EmptyStateView(QStringLiteral("doc.text"), tr("Diff"), QString(), this));
}
