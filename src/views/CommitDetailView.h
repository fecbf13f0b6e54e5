#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class CommitDetailView : public QWidget {
    Q_OBJECT
public:
    CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                     std::function<void(const QString&)> onSelectCommit = {}, QWidget* parent = nullptr);

    // The commit this pane shows; another commit gets another pane.
    const QString& hash() const { return m_hash; }
    // Called with a parent's hash when the user picks one; empty when picking selects nothing.
    const std::function<void(const QString&)>& onSelectCommit() const { return m_onSelectCommit; }

private:
    std::shared_ptr<RepositoryModel> m_model;
    QString m_hash;
    std::function<void(const QString&)> m_onSelectCommit;
};
