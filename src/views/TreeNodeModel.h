#pragma once

#include "git/GitTypes.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QSet>
#include <vector>

// A commit's file tree as an item model. The nodes are flattened once into a table in which
// each folder's children sit side by side, so an index is just a table position and parent()
// is a lookup: cheap for trees of a hundred thousand files.
class TreeNodeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, IsFolderRole };

    explicit TreeNodeModel(QObject* parent = nullptr);

    // `submodules`: the paths of the leaves that are submodules rather than files.
    void setTree(QList<TreeNode> nodes, QSet<QString> files, QSet<QString> submodules = {});
    const QSet<QString>& files() const { return m_files; }
    bool isFile(const QString& path) const { return m_files.contains(path); }
    bool isSubmodule(const QString& path) const { return m_submodules.contains(path); }
    QString path(const QModelIndex& index) const;
    // The index of a path, or an invalid one.
    QModelIndex indexOfPath(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Item {
        const TreeNode* node;
        int parent; // -1 at the top level
        int row;
        int firstChild;
        int childCount;
    };
    const Item* item(const QModelIndex& index) const;

    QList<TreeNode> m_nodes;
    QSet<QString> m_files;
    QSet<QString> m_submodules;
    std::vector<Item> m_items; // the top level first, then each folder's children together
    int m_topCount = 0;
    // The icons for the whole tree, looked up once.
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    QIcon m_submoduleIcon;
};
