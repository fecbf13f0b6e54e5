#pragma once

#include "views/CommitPane.h"

// The detail column's commit for one stash. Its files are the stash's tracked changes, then the
// untracked files it saved, as added files; its metadata names the commits git keeps the index and
// the untracked files in by what they hold, and none of its parent hashes selects anything.
class StashDetailView : public CommitPane {
    Q_OBJECT
public:
    StashDetailView(std::shared_ptr<RepositoryModel> model, QString hash, QWidget* parent = nullptr);

protected:
    CommitMetadataView* makeMetadata(const Commit& stash, QWidget* parent) override;
    QCoro::Task<QList<Listing>> listChanges(Commit stash) override;
};
