#pragma once

#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class HistoryListView : public QWidget {
    Q_OBJECT
public:
    HistoryListView(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

private:
    std::shared_ptr<RepositoryModel> m_model;
};
