#pragma once

#include <QWidget>

class AppState;
class QHBoxLayout;
class QToolButton;

// The strip at the foot of the sidebar: the GitHub account's state and the one action that fits
// it, opening the settings window or the sign-in sheet. Holds no state of its own.
class GitHubAccountFooter : public QWidget {
    Q_OBJECT
public:
    GitHubAccountFooter(AppState* appState, QWidget* parent = nullptr);

    // The one control of the row; none while the account is being checked.
    QToolButton* control() const { return m_control; }

private:
    void update();

    AppState* m_appState;
    QHBoxLayout* m_layout;
    QToolButton* m_control = nullptr;
};
