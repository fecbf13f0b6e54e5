/*
 * Holds one process-wide state pointer as the fallback for callers that pass none, and writes the
 * topic before opening the window.
 */
#include "help/gui/HelpOpener.h"

#include "model/AppState.h"
#include "platform/gui/WindowOpener.h"

#include <QPointer>

namespace HelpOpener {
namespace {
QPointer<AppState>& installedState() {
    // QPointer becomes null by itself when the AppState is destroyed.
    static QPointer<AppState> state;
    return state;
}
} // namespace

void installAppState(AppState* appState) {
    installedState() = appState;
}

void showHelp(AppState* given, HelpTopic topic, const OpenWindow& openWindow) {
    AppState* appState = given ? given : installedState().data();
    if (appState && appState->helpTopic() != topic)
        appState->setHelpTopic(topic);
    if (openWindow)
        openWindow(QStringLiteral("help"));
    else
        WindowOpener::open(QStringLiteral("help"));
}

} // namespace HelpOpener
