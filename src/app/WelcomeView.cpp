/*
 * Fills the widget with a single empty-state view and wires its two actions: one click sets a flag
 * on the app state, the other passes the stored callback to the help opener.
 */
#include "app/WelcomeView.h"

#include "help/gui/HelpOpener.h"
#include "model/AppState.h"
#include "platform/gui/EmptyStateView.h"

#include <QPushButton>
#include <QVBoxLayout>

WelcomeView::WelcomeView(AppState* appState, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_openWindow(std::move(openWindow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* empty =
        new EmptyStateView(QStringLiteral("arrow.triangle.branch"), tr("No Repository Open"),
                           tr("Open a folder containing a Git repository to browse its history."), this);
    m_open = empty->addAction(tr("Open Repository…"), EmptyStateView::ActionStyle::Prominent);
    m_gettingStarted = empty->addAction(tr("Getting Started"), EmptyStateView::ActionStyle::Link);
    layout->addWidget(empty);

    // This only sets the flag; no panel is opened here. With this as context, both connections end
    // when the view is destroyed.
    connect(m_open, &QPushButton::clicked, this, [this] { m_appState->setIsShowingOpenPanel(true); });
    connect(m_gettingStarted, &QPushButton::clicked, this,
            [this] { HelpOpener::showHelp(m_appState, HelpTopic::GettingStarted, m_openWindow); });
}
