#pragma once

#include <QMainWindow>
#include <functional>

class AppState;
class ContentView;

// The window "main": the menu bar (filled by MyApp) and the content of the open repository or
// the welcome screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& identifier)>;

    MainWindow(AppState* appState, OpenWindow openWindow, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_content; }

signals:
    // The user closed the main window; the program ends with it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ContentView* m_content = nullptr;
};
