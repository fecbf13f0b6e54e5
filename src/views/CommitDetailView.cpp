/*
 * Supplies the steps in which a single commit's pane differs from its base: the metadata widget,
 * and a list of changes with exactly one entry, the commit paired with its files.
 */
#include "views/CommitDetailView.h"

#include "model/RepositoryModel.h"
#include "views/CommitMetadataView.h"

CommitDetailView::CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                                   std::function<void(const QString&)> onSelectCommit, QWidget* parent)
    : CommitPane(std::move(model), std::move(hash), std::move(onSelectCommit), parent) {
    // Called here because virtual calls made during the base constructor would not reach this
    // class's overrides.
    load();
}

CommitMetadataView* CommitDetailView::makeMetadata(const Commit& commit, QWidget* parent) {
    return new CommitMetadataView(commit, onSelectCommit(), parent);
}

QCoro::Task<QList<CommitPane::Listing>> CommitDetailView::listChanges(Commit commit) {
    // A strong reference in the coroutine's frame keeps the model alive during the await, whatever
    // happens to the view.
    std::shared_ptr<RepositoryModel> model = this->model();
    QCoro::Task<QList<FileChange>> listing = model->loadChanges(commit);
    QList<FileChange> changes = co_await std::move(listing);
    co_return QList<Listing>{Listing{std::move(commit), std::move(changes)}};
}
