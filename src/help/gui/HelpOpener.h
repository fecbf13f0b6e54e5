#pragma once

#include "help/HelpTopic.h"

#include <functional>

class AppState;

// Opens the manual on a topic, the same way from every place that does: the topic is written to
// AppState only when it differs (so no change is announced for the topic already shown), then the
// window "help" is opened, which brings an open help window to the front instead of making another.
namespace HelpOpener {

using OpenWindow = std::function<void(const QString& identifier)>;

// The application's one AppState, for openers in views that are not handed it (the operation
// banner). The application installs it for its lifetime; null uninstalls it.
void installAppState(AppState* appState);

// Both steps, on the given state (or the installed one when none is given), through the given action
// (or the application's, WindowOpener, when none is given), as for help buttons deep inside a view.
void showHelp(AppState* appState, HelpTopic topic, const OpenWindow& openWindow = {});

} // namespace HelpOpener
