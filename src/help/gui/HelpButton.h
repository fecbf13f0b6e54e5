#pragma once

#include "help/HelpTopic.h"

#include <QToolButton>

class AppState;

// The small round question-mark button placed next to a feature: opens the manual on its topic.
// The hosting view decides its size and place.
class HelpButton : public QToolButton {
    Q_OBJECT
public:
    // Without an AppState the button uses the application's (HelpOpener::installAppState).
    HelpButton(HelpTopic topic, AppState* appState, QWidget* parent = nullptr);

    HelpTopic topic() const { return m_topic; }

    // What a click does: selects the topic (only when it differs) and opens the help window.
    void showHelp();

private:
    HelpTopic m_topic;
    AppState* m_appState;
};
