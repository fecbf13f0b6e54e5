#pragma once

#include "git/GitTypes.h"
#include "model/ModelTypes.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <memory>
#include <vector>

class RepositoryModel;

// One remote of the Remotes section, with its branches in the model's order.
struct RemoteGroup {
    QString name;
    QList<SidebarRef> branches;
};

// The sidebar's tree: section headers at the top level (Workspace, then Branches, Remotes and
// Tags when they have rows), the rows below them, and under Remotes one group per remote.
// Rebuilt from the repository model whenever the lists it shows change.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { Section, Workspace, RemoteGroup, Ref };
    enum Role {
        RowKindRole = Qt::UserRole + 1, // RowKind as int
        SelectionRole,                  // SidebarSelection, for selectable rows
        BadgeCountRole,                 // int, workspace rows with a count
        TrackingTextRole,               // QString, ref rows
        IsCurrentRole,                  // bool, ref rows
        SidebarRefRole,                 // SidebarRef, ref rows
        SymbolRole,                     // the row's symbol name
        IdentityRole,                   // section title, group name or ref full name
    };

    explicit SidebarModel(std::shared_ptr<RepositoryModel> model, QObject* parent = nullptr);
    ~SidebarModel() override;

    // Groups remote branches by the first non-empty piece of their name split at "/".
    static QMap<QString, QList<SidebarRef>> groupRemoteBranches(const QList<SidebarRef>& remoteBranches);
    // The groups in display order (localized standard comparison of their names).
    static QList<RemoteGroup> remoteGroups(const QList<SidebarRef>& remoteBranches);
    // A remote branch's title within its group: the name without the group's name and the slash.
    static QString remoteBranchTitle(const SidebarRef& ref, const QString& groupName);

    // The index of the row carrying that selection; invalid when none does.
    QModelIndex indexOf(const SidebarSelection& selection) const;
    // The index of a remote group by name; invalid when there is none.
    QModelIndex groupIndex(const QString& name) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;

    void rebuild();
    void updateCounts();
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;

    std::shared_ptr<RepositoryModel> m_model;
    std::vector<std::unique_ptr<Node>> m_sections;
};
