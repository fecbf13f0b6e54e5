#pragma once

#include <QString>
#include <functional>

class QWidget;

// Opens (or brings to the front) one of the program's windows, "main", "help" or "settings", from
// views far from the application object. The application installs the opener; without one,
// opening does nothing.
namespace WindowOpener {

using Opener = std::function<void(const QString& identifier)>;

void install(Opener opener);
void open(const QString& identifier);

// Shows the window, un-minimised (a maximised window stays maximised), in front and active.
void bringToFront(QWidget* window);

} // namespace WindowOpener
