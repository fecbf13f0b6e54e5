#include "github/gui/GitHubAccountFooter.h"

#include "platform/gui/EmptyStateView.h"

#include <QVBoxLayout>

GitHubAccountFooter::GitHubAccountFooter(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("person.crop.circle"), tr("GitHub"), QString(), this));
}
