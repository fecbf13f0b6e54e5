#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "platform/gui/SymbolIcons.h"

#include <QApplication>
#include <csignal>

int main(int argc, char** argv) {
    // A child that exits early must not take the program down with it.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pindrel"));
    QApplication::setApplicationName(QStringLiteral("Pindrel"));
    installIconTheme();

    MyApp app;
    // The help and settings windows cannot bring the main window back, so they close with it.
    QObject::connect(app.mainWindow(), &MainWindow::closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    app.openWindow(QStringLiteral("main"));
    return application.exec();
}
