/*
 * Keeps the full history (commits, graph rows, items) next to the list of rows on show, which is
 * either all items or the commits matching the search. Rows hold indices into the commit and graph
 * lists, so the lists and the rows must change together. That happens in replaceRows, which both
 * setHistory and setSearchText go through. It leaves the unchanged rows at the top alone and tells
 * views only about the rest. The accessors return pointers into these lists, or null, and such a
 * pointer must not be kept across a change.
 */
#include "views/HistoryListModel.h"

#include <QLocale>

namespace {
// Unicode space characters and tab; line breaks are not blanks here.
bool isBlank(QChar c) {
    // Tab is a control character in Unicode, not a space separator, and needs its own test. A
    // no-break space does count as blank.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The short date format with its year widened to four digits.
QString fourDigitYearShortFormat(const QLocale& locale) {
    // "dd/MM/yy" becomes "dd/MM/yyyy". The check for "yyyy" comes first because replacing each
    // "yy" in a four-digit year would double it.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

template<typename T> const T* at(const QList<T>& list, qsizetype index) {
    return index >= 0 && index < list.size() ? &list[index] : nullptr;
}
} // namespace

HistoryListModel::HistoryListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// Strips the ends only: "  fix a " gives "fix a". Text of blanks alone gives an empty query, which
// means no search.
QString HistoryListModel::trimmedQuery(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Keeps the commits' order and yields no month headers. Subject, author and ref names match
// anywhere in any case; the hash matches only from its start, and that comparison is
// case-sensitive, hence the lowered query: "AB12" finds a hash beginning "ab12".
QList<HistoryItem> HistoryListModel::search(const QList<Commit>& commits, const QString& query) {
    QList<HistoryItem> result;
    const QString lowerQuery = QLocale().toLower(query);
    for (qsizetype i = 0; i < commits.size(); ++i) {
        const Commit& commit = commits[i];
        bool keep = commit.subject.contains(query, Qt::CaseInsensitive) ||
                    commit.authorName.contains(query, Qt::CaseInsensitive) ||
                    commit.hash.startsWith(lowerQuery);
        for (qsizetype r = 0; !keep && r < commit.refs.size(); ++r)
            keep = commit.refs[r].name.contains(query, Qt::CaseInsensitive);
        if (keep)
            result.append(HistoryItem::commit(i, commit.hash));
    }
    return result;
}

// Called for each painted commit row, so the format is cached and rebuilt only when the default
// locale's name changes.
QString HistoryListModel::dateText(const QDate& date) {
    static QString cachedLocale, cachedFormat;
    const QLocale locale;
    if (locale.name() != cachedLocale || cachedFormat.isEmpty()) {
        cachedLocale = locale.name();
        cachedFormat = fourDigitYearShortFormat(locale);
    }
    return locale.toString(date, cachedFormat);
}

// A running search stays in force and is applied to the new commits. Returns false when the
// visible rows show the same as before.
bool HistoryListModel::setHistory(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items) {
    return replaceRows(std::move(commits), std::move(graph), std::move(items), m_query);
}

void HistoryListModel::setSearchText(const QString& text) {
    m_searchText = text;
    // The text is stored as typed, but only the trimmed query matters: going from "fix" to "fix "
    // changes no rows.
    const QString query = trimmedQuery(text);
    if (query == m_query)
        return;
    replaceRows(m_commits, m_graph, m_items, query);
}

// Row a is resolved in the lists passed in, row b in the current members. Contents are compared
// and not indices, because the same commit may sit at another index after a reload. A commit or
// graph row absent on both sides counts as equal.
bool HistoryListModel::rowShowsSame(const HistoryItem& a, const QList<Commit>& commitsA,
                                    const QList<GraphRow>& graphA, const HistoryItem& b,
                                    bool compareGraph) const {
    if (a.kind != b.kind || a.id() != b.id())
        return false;
    if (a.isMonth())
        return a.title == b.title && a.lanes == b.lanes;
    const Commit* commitA = at(commitsA, a.index);
    const Commit* commitB = at(m_commits, b.index);
    if (bool(commitA) != bool(commitB) || (commitA && !(*commitA == *commitB)))
        return false;
    if (!compareGraph)
        return true;
    const GraphRow* rowA = at(graphA, a.index);
    const GraphRow* rowB = at(m_graph, b.index);
    return bool(rowA) == bool(rowB) && (!rowA || *rowA == *rowB);
}

bool HistoryListModel::replaceRows(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items,
                                   QString query) {
    // The old lists are held until the comparison is over, since the indices in m_rows still refer
    // to them. Likewise, whether the graph was shown must be read before m_query is overwritten.
    const QList<Commit> oldCommits = std::exchange(m_commits, std::move(commits));
    const QList<GraphRow> oldGraph = std::exchange(m_graph, std::move(graph));
    const bool graphWasShown = m_query.isEmpty();
    m_items = std::move(items);
    m_query = std::move(query);
    QList<HistoryItem> rows = m_query.isEmpty() ? m_items : search(m_commits, m_query);

    // The first row that shows something else; rows above it stay as they are.
    qsizetype first = 0;
    const qsizetype common = qMin(m_rows.size(), rows.size());
    // When a search starts or ends, the graph column goes or comes back and every row looks
    // different, so first stays 0 and all rows are replaced.
    if (graphWasShown == showsGraph()) {
        while (first < common && rowShowsSame(m_rows[first], oldCommits, oldGraph, rows[first], showsGraph()))
            ++first;
    }
    if (first == m_rows.size() && first == rows.size()) {
        m_rows = std::move(rows); // the same rows: the indices may differ, what they show does not
        return false;
    }
    // With 5 old rows, 7 new ones and the first 3 alike, rows 3 to 4 are removed and rows 3 to 6
    // inserted. Unlike a model reset, this leaves persistent indexes to the kept rows valid.
    if (first < m_rows.size()) {
        beginRemoveRows({}, int(first), int(m_rows.size() - 1));
        m_rows.resize(first);
        endRemoveRows();
    }
    // Rows kept above take their indices from the new lists.
    for (qsizetype i = 0; i < first; ++i)
        m_rows[i] = rows[i];
    if (first < rows.size()) {
        beginInsertRows({}, int(first), int(rows.size() - 1));
        m_rows = std::move(rows);
        endInsertRows();
    }
    return true;
}

const HistoryItem* HistoryListModel::item(int row) const {
    return at(m_rows, row);
}

const Commit* HistoryListModel::commit(int row) const {
    const HistoryItem* it = item(row);
    return it && !it->isMonth() ? at(m_commits, it->index) : nullptr;
}

// Also null during a search, when the neighbouring rows are no longer neighbours in the graph.
const GraphRow* HistoryListModel::graphRow(int row) const {
    const HistoryItem* it = item(row);
    return it && !it->isMonth() && showsGraph() ? at(m_graph, it->index) : nullptr;
}

// Searches the visible rows only, so a commit filtered out by the search gives -1.
int HistoryListModel::rowOfHash(const QString& hash) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].isMonth() && m_rows[i].hash == hash)
            return int(i);
    return -1;
}

// A flat list: Qt expects rows to have no children of their own.
int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HistoryItem& it = m_rows[index.row()];
    switch (role) {
    case IsMonthRole:
        return it.isMonth();
    case ItemIdRole:
        return it.id();
    case HashRole:
        return it.isMonth() ? QVariant() : QVariant(it.hash);
    case Qt::DisplayRole:
        if (it.isMonth())
            return it.title;
        if (const Commit* c = commit(index.row()))
            return c->subject;
        return {};
    case Qt::AccessibleTextRole:
        if (it.isMonth())
            return it.title;
        // All four values go into one arg call, which fills the places in a single pass, so a "%2"
        // inside a subject is left as it is.
        if (const Commit* c = commit(index.row()))
            return QStringLiteral("%1, %2, %3, %4")
                .arg(c->subject, c->authorName, dateText(c->authorDate.toLocalTime().date()),
                     c->hash.left(8));
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names[HashRole] = "hash";
    names[IsMonthRole] = "isMonth";
    names[ItemIdRole] = "itemId";
    return names;
}
