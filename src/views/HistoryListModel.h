#pragma once

#include "git/GitTypes.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The rows of the history list: month headers and commits, or the commits a search keeps.
//
// Holds its own snapshot of the repository model's commits, graph rows and history items, taken
// together, so a row always reads lists that agree; every index taken from them is still
// checked. A new snapshot that shows the same rows changes nothing; otherwise only the rows from
// the first one that differs are replaced, so rows above it keep their place.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        HashRole = Qt::UserRole + 1, // the commit's hash, or nothing for a month header
        IsMonthRole,
        ItemIdRole, // the month header's id or the commit's hash
    };

    explicit HistoryListModel(QObject* parent = nullptr);

    // Returns whether any row was replaced.
    bool setHistory(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items);
    // Filters the commits while the trimmed text is not empty.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_searchText; }
    bool isSearching() const { return !m_query.isEmpty(); }
    bool showsGraph() const { return !isSearching(); }

    const QList<Commit>& commits() const { return m_commits; }
    const QList<HistoryItem>& displayedItems() const { return m_rows; }

    // Bounds-checked access for painting: null past the end or where the row has none.
    const HistoryItem* item(int row) const;
    const Commit* commit(int row) const;
    const GraphRow* graphRow(int row) const; // none while searching
    // The row showing the commit, or -1.
    int rowOfHash(const QString& hash) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A row's author date: the locale's short numeric date with a four-digit year.
    static QString dateText(const QDate& date);
    // Text with the Unicode space characters (not line breaks) removed at both ends.
    static QString trimmedQuery(const QString& text);
    // The commits matching a trimmed, non-empty query, as commit items in commit order: subject,
    // author name or a ref's short name containing it in any letter case, or a hash starting
    // with it in lower case.
    static QList<HistoryItem> search(const QList<Commit>& commits, const QString& query);

private:
    bool rowShowsSame(const HistoryItem& a, const QList<Commit>& commitsA, const QList<GraphRow>& graphA,
                      const HistoryItem& b, bool compareGraph) const;
    bool replaceRows(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items, QString query);

    QList<Commit> m_commits;
    QList<GraphRow> m_graph;
    QList<HistoryItem> m_items; // as the repository model has them
    QList<HistoryItem> m_rows;  // displayed
    QString m_searchText;
    QString m_query;
};
