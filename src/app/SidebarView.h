#pragma once

#include <QWidget>
#include <memory>

class AppState;
class QListWidget;
class RepositoryModel;

// Placeholder sidebar: the four workspace rows, bound to the model's sidebar selection, and the
// account footer.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

private:
    void showSelection();

    std::shared_ptr<RepositoryModel> m_model;
    QListWidget* m_list;
};
