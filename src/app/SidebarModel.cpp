/*
 * Presents the repository as a tree for Qt item views: sections at the top, rows below them, and
 * remote branches one level deeper under their remote. rebuild() creates the whole tree from the
 * repository model inside a model reset, and indexes carry raw pointers to its nodes, so an index
 * is good only until the next rebuild. Changes to branches or tags rebuild the tree; changes to
 * the working copy or stashes only announce new badge counts, which data() reads live from the
 * repository model.
 */
#include "app/SidebarModel.h"

#include "model/RepositoryModel.h"
#include "platform/Collation.h"
#include "platform/gui/SymbolIcons.h"

#include <QFont>
#include <algorithm>
#include <functional>

// One row of the tree. A parent owns its children through unique_ptr, so a node's address stays
// the same when the vector grows, which the pointers stored in indexes rely on.
struct SidebarModel::Node {
    RowKind kind = RowKind::Section;
    QString title;
    QString symbol;
    // Empty for section headers and remote groups, which therefore cannot be selected or found by
    // indexOf().
    std::optional<SidebarSelection> selection;
    // Names the source of the badge number and does not hold the number itself, so it cannot go
    // stale.
    enum class Count { None, WorkingCopy, Stashes } count = Count::None;
    // Filled only for rows of kind Ref; data() checks the kind before reading it.
    SidebarRef ref;
    Node* parent = nullptr;
    // Must equal the node's position in the vector that holds it, because indexOfNode() builds
    // indexes from it without searching.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    // Takes ownership and sets the back link and row number. The row is taken before the push, so
    // the first child gets 0.
    Node* add(std::unique_ptr<Node> child) {
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
};

SidebarModel::SidebarModel(std::shared_ptr<RepositoryModel> model, QObject* parent)
    : QAbstractItemModel(parent)
    , m_model(std::move(model)) {
    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::localBranchesChanged, this, &SidebarModel::rebuild);
    connect(m, &RepositoryModel::remoteBranchesChanged, this, &SidebarModel::rebuild);
    connect(m, &RepositoryModel::tagsChanged, this, &SidebarModel::rebuild);
    connect(m, &RepositoryModel::workingCopyChanged, this, &SidebarModel::updateCounts);
    connect(m, &RepositoryModel::stashesChanged, this, &SidebarModel::updateCounts);
    rebuild();
}

// Defined here because destroying the owned nodes needs the complete Node type, which only this
// source file has.
SidebarModel::~SidebarModel() = default;

// Groups by the first path piece: "origin/feature/x" goes under "origin". A name without any piece
// goes under the empty key, and branches keep their incoming order within a group.
QMap<QString, QList<SidebarRef>> SidebarModel::groupRemoteBranches(const QList<SidebarRef>& remoteBranches) {
    QMap<QString, QList<SidebarRef>> groups;
    for (const SidebarRef& ref : remoteBranches) {
        const QStringList pieces = ref.ref.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        groups[pieces.isEmpty() ? QString() : pieces.first()].append(ref);
    }
    return groups;
}

QList<RemoteGroup> SidebarModel::remoteGroups(const QList<SidebarRef>& remoteBranches) {
    const auto map = groupRemoteBranches(remoteBranches);
    QList<RemoteGroup> groups;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        groups.append({it.key(), it.value()});
    // The map yields its keys in plain string order, and this sorts them by the user's locale.
    // Being stable, it leaves names that compare equal in the map's order, so the result does not
    // vary between rebuilds.
    std::stable_sort(groups.begin(), groups.end(), [](const RemoteGroup& a, const RemoteGroup& b) {
        return localizedStandardLess(a.name, b.name);
    });
    return groups;
}

// Cuts off the group name and the slash after it: with "origin", 7 characters go and
// "origin/feature/x" becomes "feature/x". The group name must be the one the ref was grouped
// under.
QString SidebarModel::remoteBranchTitle(const SidebarRef& ref, const QString& groupName) {
    return ref.ref.name.mid(groupName.size() + 1);
}

// Clearing the sections frees every node that existing indexes point to. It must stay between the
// begin and end calls, which make views drop those indexes.
void SidebarModel::rebuild() {
    beginResetModel();
    m_sections.clear();

    auto section = [this](const QString& title) {
        auto node = std::make_unique<SidebarModel::Node>();
        node->kind = RowKind::Section;
        node->title = title;
        // Sections have no parent node, so Node::add() cannot number them and the row is set here.
        node->row = int(m_sections.size());
        m_sections.push_back(std::move(node));
        return m_sections.back().get();
    };
    auto row = [](SidebarModel::Node* parent, RowKind kind, const QString& title, const QString& symbol) {
        auto node = std::make_unique<SidebarModel::Node>();
        node->kind = kind;
        node->title = title;
        node->symbol = symbol;
        return parent->add(std::move(node));
    };
    auto refRow = [&row](SidebarModel::Node* parent, const SidebarRef& ref, const QString& title,
                         const QString& symbol) {
        SidebarModel::Node* node = row(parent, RowKind::Ref, title, symbol);
        node->ref = ref;
        node->selection = SidebarSelection::ref(ref.ref.fullName);
    };

    // This section must stay first and is always created, since updateCounts() looks for it at row
    // 0.
    SidebarModel::Node* workspace = section(tr("Workspace"));
    using Count = SidebarModel::Node::Count;
    struct WorkspaceRow {
        QString title;
        QString symbol;
        Count count;
        SidebarSelection selection;
    };
    const WorkspaceRow workspaceRows[] = {
        {tr("Working Copy"), QStringLiteral("folder"), Count::WorkingCopy, SidebarSelection::workingCopy()},
        {tr("History"), QStringLiteral("clock.arrow.circlepath"), Count::None, SidebarSelection::history()},
        {tr("Stashes"), QStringLiteral("tray.full"), Count::Stashes, SidebarSelection::stashes()},
        {tr("Pull Requests"), QStringLiteral("arrow.triangle.pull"), Count::None,
         SidebarSelection::pullRequests()},
    };
    for (const WorkspaceRow& w : workspaceRows) {
        SidebarModel::Node* node = row(workspace, RowKind::Workspace, w.title, w.symbol);
        node->count = w.count;
        node->selection = w.selection;
    }

    const QString branchSymbol = QStringLiteral("arrow.triangle.branch");
    // A section without entries is left out, so the rows of the later sections shift: with no
    // branches at all, Tags sits at row 1. Code should not assume fixed positions for them.
    if (!m_model->localBranches().isEmpty()) {
        SidebarModel::Node* branches = section(tr("Branches"));
        for (const SidebarRef& ref : m_model->localBranches())
            refRow(branches, ref, ref.ref.name, branchSymbol);
    }
    if (!m_model->remoteBranches().isEmpty()) {
        SidebarModel::Node* remotes = section(tr("Remotes"));
        for (const RemoteGroup& group : remoteGroups(m_model->remoteBranches())) {
            SidebarModel::Node* groupNode =
                row(remotes, RowKind::RemoteGroup, group.name, QStringLiteral("cloud"));
            for (const SidebarRef& ref : group.branches)
                refRow(groupNode, ref, remoteBranchTitle(ref, group.name), branchSymbol);
        }
    }
    if (!m_model->tags().isEmpty()) {
        SidebarModel::Node* tags = section(tr("Tags"));
        for (const SidebarRef& ref : m_model->tags())
            refRow(tags, ref, ref.ref.name, QStringLiteral("tag"));
    }
    endResetModel();
}

// Reports the workspace rows as one range with only the badge role changed. No reset takes place,
// so selection and expanded groups in a view survive.
void SidebarModel::updateCounts() {
    const QModelIndex workspace = index(0, 0);
    const int rows = rowCount(workspace);
    if (rows > 0)
        emit dataChanged(index(0, 0, workspace), index(rows - 1, 0, workspace), {BadgeCountRole});
}

SidebarModel::Node* SidebarModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// A null node gives an invalid index, which is how parent() answers for a section.
QModelIndex SidebarModel::indexOfNode(const Node* node) const {
    return node ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

// Searches depth first and returns the first match. The index is invalid when nothing matches, for
// example after a selected branch was deleted and the tree rebuilt.
QModelIndex SidebarModel::indexOf(const SidebarSelection& selection) const {
    std::function<const Node*(const Node*)> find = [&](const Node* node) -> const Node* {
        if (node->selection && *node->selection == selection)
            return node;
        for (const auto& child : node->children)
            if (const Node* found = find(child.get()))
                return found;
        return nullptr;
    };
    for (const auto& section : m_sections)
        if (const Node* found = find(section.get()))
            return indexOfNode(found);
    return {};
}

// Looks only at direct children of sections, the one level where remote groups are placed.
QModelIndex SidebarModel::groupIndex(const QString& name) const {
    for (const auto& section : m_sections)
        for (const auto& child : section->children)
            if (child->kind == RowKind::RemoteGroup && child->title == name)
                return indexOfNode(child.get());
    return {};
}

// An invalid parent stands for the root, whose children are the sections. Rows or columns out of
// range give an invalid index instead of reading past a vector.
QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_sections.size()) ? indexOfNode(m_sections[size_t(row)].get()) : QModelIndex();
    const Node* node = nodeOf(parent);
    if (parent.column() != 0 || !node || row >= int(node->children.size()))
        return {};
    return indexOfNode(node->children[size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node ? indexOfNode(node->parent) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_sections.size());
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    const Node* node = nodeOf(parent);
    return node ? int(node->children.size()) : 0;
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes and those of another model, so the node below can be used without a
    // null check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->title;
    case Qt::DecorationRole:
        return node->symbol.isEmpty() ? QVariant() : QVariant(symbolIcon(node->symbol));
    case Qt::FontRole:
        if (node->kind == RowKind::Ref && node->ref.isCurrent) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        if (node->kind == RowKind::Ref && node->ref.isCurrent)
            return tr("Current branch");
        return {};
    case RowKindRole:
        return int(node->kind);
    case SelectionRole:
        return node->selection ? QVariant::fromValue(*node->selection) : QVariant();
    // A count of zero is returned as 0, while rows without a counter return an invalid value, so
    // the two cases can be told apart.
    case BadgeCountRole:
        switch (node->count) {
        case Node::Count::WorkingCopy:
            return int(m_model->workingCopy().size());
        case Node::Count::Stashes:
            return int(m_model->stashes().size());
        case Node::Count::None:
            break;
        }
        return {};
    case TrackingTextRole:
        return node->kind == RowKind::Ref ? QVariant(node->ref.trackingText()) : QVariant();
    case IsCurrentRole:
        return node->kind == RowKind::Ref ? QVariant(node->ref.isCurrent) : QVariant();
    case SidebarRefRole:
        return node->kind == RowKind::Ref ? QVariant::fromValue(node->ref) : QVariant();
    case SymbolRole:
        return node->symbol;
    // Titles are not unique, since a branch and a tag may both be called "main", so refs answer
    // with their full name. The other rows answer with their title.
    case IdentityRole:
        return node->kind == RowKind::Ref ? node->ref.ref.fullName : node->title;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // Headers are not enabled, so keyboard navigation passes over them.
    if (node->kind == RowKind::Section)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (node->selection)
        flags |= Qt::ItemIsSelectable;
    // Only sections and remote groups hold children, and sections have returned above. The flag
    // tells views that the remaining rows cannot be expanded.
    if (node->kind != RowKind::RemoteGroup)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}
