#include "git/GitParser.h"
#include "support/GTestQt.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// The outline as indented lines: folders end with "/", files show their path in brackets.
void outline(const QList<TreeNode>& nodes, int depth, QStringList& out) {
    for (const TreeNode& node : nodes) {
        const QString indent(depth * 2, u' ');
        if (node.isFolder()) {
            out << indent + node.name + "/";
            outline(*node.children, depth + 1, out);
        } else {
            out << indent + node.name + " [" + node.path + "]";
        }
    }
}
QStringList outline(const QStringList& paths) {
    QStringList out;
    outline(GitParser::buildFileTree(paths), 0, out);
    return out;
}
} // namespace

TEST(FileTreeTest, BuildsSortedOutline) {
    EXPECT_EQ(outline({"README.md", "src/main.c", "src/util/a.c", "src/b.c", "docs/x.md"}),
              (QStringList{"docs/", "  x.md [docs/x.md]", "src/", "  util/", "    a.c [src/util/a.c]",
                           "  b.c [src/b.c]", "  main.c [src/main.c]", "README.md [README.md]"}));
    EXPECT_TRUE(GitParser::buildFileTree({}).isEmpty());
    EXPECT_TRUE(GitParser::buildFileTree({"", "/", "//"}).isEmpty());
}

TEST(FileTreeTest, OddPaths) {
    // Numeric and case-insensitive order; names differing only in case are both kept.
    EXPECT_EQ(outline({"file10", "File2", "file2", "a10/x", "a9/y"}),
              (QStringList{"a9/", "  y [a9/y]", "a10/", "  x [a10/x]", "File2 [File2]", "file2 [file2]",
                           "file10 [file10]"}));
    // Slashes at either end or doubled make no empty names; "a/" is a file named a.
    EXPECT_EQ(outline({"a/", "/b//c"}), (QStringList{"b/", "  c [b/c]", "a [a]"}));
    // A listed file stays a file even when another path passes through it.
    EXPECT_EQ(outline({"x", "x/y"}), (QStringList{"x [x]"}));
    EXPECT_EQ(outline({"x/y", "x"}), (QStringList{"x [x]"}));
}

TEST(FileTreeTest, SortIsStableAndFoldersComeFirst) {
    QList<TreeNode> nodes{{"b", "b", std::nullopt},
                          {"Z", "Z", QList<TreeNode>{}},
                          {"A", "A", std::nullopt},
                          {"a", "a", std::nullopt},
                          {"c", "c", QList<TreeNode>{}}};
    GitParser::sortTreeNodes(nodes);
    QStringList names;
    for (const TreeNode& n : nodes)
        names << n.name;
    EXPECT_EQ(names, (QStringList{"c", "Z", "A", "a", "b"}));
}
