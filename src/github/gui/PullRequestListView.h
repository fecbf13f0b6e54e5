#pragma once

class AppState;
#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class PullRequestListView : public QWidget {
    Q_OBJECT
public:
    PullRequestListView(AppState* appState, std::shared_ptr<RepositoryModel> model,
                        QWidget* parent = nullptr);

private:
    AppState* m_appState;
    std::shared_ptr<RepositoryModel> m_model;
};
