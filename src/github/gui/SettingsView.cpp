#include "github/gui/SettingsView.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

SettingsView::SettingsView(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(520, 340);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("person.crop.circle"), tr("Accounts"), QString(), this));
}
