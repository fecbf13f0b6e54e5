#include "help/gui/HelpOpener.h"

#include "app/WindowOpener.h"
#include "model/AppState.h"

namespace HelpOpener {
void showHelp(AppState* appState, HelpTopic topic, const OpenWindow& openWindow) {
    if (appState && appState->helpTopic() != topic)
        appState->setHelpTopic(topic);
    if (openWindow)
        openWindow(QStringLiteral("help"));
    else
        WindowOpener::open(QStringLiteral("help"));
}

} // namespace HelpOpener
