#pragma once

#include "github/PullRequest.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

// The commits of a pull request, identified by oid; no selection, no actions.
class PullRequestCommitModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PullRequestCommitModel(QObject* parent = nullptr);

    void setCommits(const QList<PullRequestDetail::PRCommit>& commits);
    const QList<PullRequestDetail::PRCommit>& commits() const { return m_commits; }

    // What a row shows: the short hash, the headline, the first author and the date (empty when
    // the commit has none).
    struct Texts {
        QString shortHash;
        QString headline;
        QString author;
        QString date;
    };
    static Texts texts(const PullRequestDetail::PRCommit& commit);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<PullRequestDetail::PRCommit> m_commits;
};

class PullRequestCommitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int spacing = 10;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 5;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
