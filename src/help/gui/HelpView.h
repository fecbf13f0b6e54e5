#pragma once

class AppState;
#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class HelpView : public QWidget {
    Q_OBJECT
public:
    HelpView(AppState* appState, QWidget* parent = nullptr);

private:
    AppState* m_appState;
};
