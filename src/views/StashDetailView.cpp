#include "views/StashDetailView.h"

#include "model/RepositoryModel.h"
#include "views/CommitMetadataView.h"

StashDetailView::StashDetailView(std::shared_ptr<RepositoryModel> model, QString hash, QWidget* parent)
    : CommitPane(std::move(model), std::move(hash), {}, parent) {
    load();
}

CommitMetadataView* StashDetailView::makeMetadata(const Commit& stash, QWidget* parent) {
    return new CommitMetadataView(stash, onSelectCommit(), parent, /*isStash=*/true);
}

QCoro::Task<QList<CommitPane::Listing>> StashDetailView::listChanges(Commit stash) {
    QPointer<StashDetailView> self(this);
    std::shared_ptr<RepositoryModel> model = this->model();
    QCoro::Task<QList<FileChange>> trackedListing = model->loadChanges(stash);
    QList<FileChange> tracked = co_await std::move(trackedListing);
    if (!self)
        co_return {};
    QList<Listing> listings{Listing{stash, std::move(tracked)}};
    // git keeps the untracked files in a commit of their own, diffed against nothing.
    if (const std::optional<Commit> untracked = RepositoryModel::stashUntrackedFiles(stash)) {
        QCoro::Task<QList<FileChange>> untrackedListing = model->loadChanges(*untracked);
        QList<FileChange> untrackedChanges = co_await std::move(untrackedListing);
        // An empty one is saved too when there was nothing untracked to include.
        if (self)
            metadataView()->setUntrackedFilesShown(!untrackedChanges.isEmpty());
        listings.append(Listing{*untracked, std::move(untrackedChanges)});
    }
    co_return listings;
}
