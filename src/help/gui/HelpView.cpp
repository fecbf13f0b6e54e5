#include "help/gui/HelpView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

HelpView::HelpView(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("questionmark.circle"), tr("Pindrel Help"), QString(), this));
}
