/*
 * Declares a widget that keeps the app state and a window-opening callback for its buttons' click
 * handlers.
 */
#pragma once

#include <QWidget>
#include <functional>

class AppState;
class QPushButton;

// The main window's content while no repository is open.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& identifier)>;

    WelcomeView(AppState* appState, OpenWindow openWindow, QWidget* parent = nullptr);

    QPushButton* openRepositoryButton() const { return m_open; }
    QPushButton* gettingStartedButton() const { return m_gettingStarted; }

private:
    // Not owned, and used at click time, so it must outlive the view.
    AppState* m_appState;
    OpenWindow m_openWindow;
    QPushButton* m_open;
    QPushButton* m_gettingStarted;
};
