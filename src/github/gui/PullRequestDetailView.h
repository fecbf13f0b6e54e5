#pragma once

#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class PullRequestDetailView : public QWidget {
    Q_OBJECT
public:
    PullRequestDetailView(std::shared_ptr<RepositoryModel> model, qint64 number, QWidget* parent = nullptr);

    // The pull request this pane shows; another number gets another pane.
    qint64 number() const { return m_number; }

private:
    std::shared_ptr<RepositoryModel> m_model;
    qint64 m_number;
};
