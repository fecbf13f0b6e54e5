#pragma once

class AppState;
#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(AppState* appState, QWidget* parent = nullptr);

private:
    AppState* m_appState;
};
