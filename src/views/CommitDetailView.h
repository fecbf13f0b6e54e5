#pragma once

#include "views/CommitPane.h"

// The detail column for one commit of the history: its parent hashes select the parent when the
// window offers that (onSelectCommit), and do nothing otherwise.
class CommitDetailView : public CommitPane {
    Q_OBJECT
public:
    CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                     std::function<void(const QString&)> onSelectCommit = {}, QWidget* parent = nullptr);

protected:
    CommitMetadataView* makeMetadata(const Commit& commit, QWidget* parent) override;
    QCoro::Task<QList<Listing>> listChanges(Commit commit) override;
};
