#include "platform/gui/WindowOpener.h"

#include <QWidget>

namespace WindowOpener {
namespace {
Opener& installed() {
    static Opener opener;
    return opener;
}
} // namespace

void install(Opener opener) {
    installed() = std::move(opener);
}

void open(const QString& identifier) {
    if (installed())
        installed()(identifier);
}

void bringToFront(QWidget* window) {
    if (!window)
        return;
    // show() and raise() leave a minimised window in the dock or task bar.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace WindowOpener
