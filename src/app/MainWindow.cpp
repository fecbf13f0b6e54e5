/*
 * Builds the main window around one content view and announces its closing.
 */
#include "app/MainWindow.h"

#include "app/ContentView.h"

#include <QCloseEvent>

MainWindow::MainWindow(AppState* appState, OpenWindow openWindow, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Pindrel"));
    setMinimumSize(1000, 600);
    resize(1280, 800);
    m_content = new ContentView(appState, std::move(openWindow), this);
    setCentralWidget(m_content);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The base handler runs first, since only then is it known whether the close was accepted.
    if (event->isAccepted())
        emit closed();
}
