#include "github/gui/GitHubAccountFooter.h"

#include <QVBoxLayout>

// Shows nothing until the account's status is drawn here.
GitHubAccountFooter::GitHubAccountFooter(AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}
