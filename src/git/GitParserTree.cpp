#include "git/GitParser.h"
#include "platform/Collation.h"

#include <algorithm>
#include <map>
#include <memory>

namespace GitParser {

namespace {
// A node of the tree under construction, changed in place through its parent's map. The map
// is ordered so that names the comparison finds equal ("A", "a") always come out the same way.
struct TreeBuilderNode {
    using Children = std::map<QString, std::unique_ptr<TreeBuilderNode>>;
    Children children;
    bool isFile = false;

    // The nodes for these children, each folder's own children sorted; this level unsorted.
    static QList<TreeNode> makeTreeNodes(const Children& children, const QString& parentPath) {
        QList<TreeNode> nodes;
        nodes.reserve(qsizetype(children.size()));
        for (const auto& [name, child] : children) {
            TreeNode node;
            node.name = name;
            node.path = parentPath.isEmpty() ? name : parentPath + u'/' + name;
            // A listed file stays a file even when other paths pass through it.
            if (!child->isFile) {
                node.children = makeTreeNodes(child->children, node.path);
                sortTreeNodes(*node.children);
            }
            nodes.append(std::move(node));
        }
        return nodes;
    }
};
} // namespace

QList<TreeNode> buildFileTree(const QStringList& paths) {
    TreeBuilderNode root;
    for (const QString& path : paths) {
        TreeBuilderNode* current = &root;
        const QList<QStringView> pieces = QStringView(path).split(u'/', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            std::unique_ptr<TreeBuilderNode>& child = current->children[pieces[i].toString()];
            if (!child)
                child = std::make_unique<TreeBuilderNode>();
            if (i == pieces.size() - 1)
                child->isFile = true;
            current = child.get();
        }
    }
    QList<TreeNode> nodes = TreeBuilderNode::makeTreeNodes(root.children, QString());
    sortTreeNodes(nodes);
    return nodes;
}

void sortTreeNodes(QList<TreeNode>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const TreeNode& a, const TreeNode& b) {
        if (a.isFolder() != b.isFolder())
            return a.isFolder();
        return localizedStandardCompare(a.name, b.name) < 0;
    });
}

} // namespace GitParser
