/*
 * Flattens a nested tree of nodes into a table and serves it as a Qt item model. setTree builds
 * the table once; the lookups then use an index's internal id as its position there. The entries
 * point into m_nodes, so the table holds only while that list is unchanged.
 */
#include "views/TreeNodeModel.h"

#include "platform/gui/SymbolIcons.h"

#include <QIcon>

using namespace Qt::StringLiterals;

TreeNodeModel::TreeNodeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_folderIcon(symbolIcon(u"folder"_s))
    , m_fileIcon(symbolIcon(u"doc"_s))
    , m_submoduleIcon(symbolIcon(u"shippingbox"_s)) {}

void TreeNodeModel::setTree(QList<TreeNode> nodes, QSet<QString> files, QSet<QString> submodules) {
    beginResetModel();
    // Moved into the member before the table is built, because the entries keep the addresses of
    // these nodes.
    m_nodes = std::move(nodes);
    m_files = std::move(files);
    m_submodules = std::move(submodules);
    m_items.clear();
    m_topCount = int(m_nodes.size());
    // Breadth first, so that every folder's children are consecutive.
    for (int row = 0; row < m_topCount; ++row)
        m_items.push_back({&m_nodes.at(row), -1, row, 0, 0});
    // The table grows during this loop, so entries are reached by position: push_back may move
    // them. With "src" (holding "a" and "b") and "README" at the top, these take 0 and 1; visiting
    // 0 sets firstChild to 2 and childCount to 2, and puts "a" and "b" at 2 and 3 with parent 0.
    for (size_t at = 0; at < m_items.size(); ++at) {
        const TreeNode* node = m_items[at].node;
        if (!node->children)
            continue;
        const QList<TreeNode>& children = *node->children;
        m_items[at].firstChild = int(m_items.size());
        m_items[at].childCount = int(children.size());
        for (int row = 0; row < children.size(); ++row)
            m_items.push_back({&children.at(row), int(at), row, 0, 0});
    }
    endResetModel();
}

const TreeNodeModel::Item* TreeNodeModel::item(const QModelIndex& index) const {
    // Rejects indexes of other models and positions beyond the present table.
    if (!index.isValid() || index.model() != this || index.internalId() >= m_items.size())
        return nullptr;
    return &m_items[index.internalId()];
}

QString TreeNodeModel::path(const QModelIndex& index) const {
    const Item* entry = item(index);
    return entry ? entry->node->path : QString();
}

QModelIndex TreeNodeModel::indexOfPath(const QString& path) const {
    QModelIndex current;
    // Empty pieces are skipped, so "/src//a" finds the same node as "src/a", and an empty path
    // gives an invalid index.
    for (const QStringView& piece : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        const int rows = rowCount(current);
        QModelIndex found;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex candidate = index(row, 0, current);
            if (item(candidate)->node->name == piece) {
                found = candidate;
                break;
            }
        }
        if (!found.isValid())
            return {};
        current = found;
    }
    return current;
}

QModelIndex TreeNodeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    // At the top level the row is itself the table position.
    if (!parent.isValid())
        return row < m_topCount ? createIndex(row, 0, quintptr(row)) : QModelIndex();
    const Item* folder = item(parent);
    if (!folder || parent.column() != 0 || row >= folder->childCount)
        return {};
    // For a folder whose children start at 2, row 1 is position 3.
    return createIndex(row, 0, quintptr(folder->firstChild + row));
}

QModelIndex TreeNodeModel::parent(const QModelIndex& child) const {
    const Item* entry = item(child);
    if (!entry || entry->parent < 0)
        return {};
    // The row is the parent's own place among its siblings, not its table position.
    return createIndex(m_items[size_t(entry->parent)].row, 0, quintptr(entry->parent));
}

int TreeNodeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return m_topCount;
    const Item* folder = item(parent);
    return folder && parent.column() == 0 ? folder->childCount : 0;
}

int TreeNodeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// An empty folder reports no children here, though IsFolderRole is still true for it.
bool TreeNodeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TreeNodeModel::data(const QModelIndex& index, int role) const {
    const Item* entry = item(index);
    if (!entry)
        return {};
    const TreeNode& node = *entry->node;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node.name;
    case Qt::DecorationRole:
        if (node.children)
            return m_folderIcon;
        return m_submodules.contains(node.path) ? m_submoduleIcon : m_fileIcon;
    case PathRole:
        return node.path;
    case IsFolderRole:
        return node.children.has_value();
    default:
        return {};
    }
}
