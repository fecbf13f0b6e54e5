#include "views/WorkingCopyListModel.h"

#include "app/SmallViews.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool isStagedArea(const WorkingCopyItem& item) {
    return item.area == WorkingCopyItem::Area::Staged;
}

// One icon per status, drawn once: a list of thousands of rows shares nine tiles.
QIcon statusIcon(ChangeStatus status) {
    static QHash<int, QIcon> icons;
    const int key = static_cast<int>(status);
    auto found = icons.constFind(key);
    if (found != icons.cend())
        return *found;
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        const int side = qRound(StatusBadge::side * scale);
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.scale(scale, scale);
            StatusBadge::paint(&painter, QRectF(0, 0, StatusBadge::side, StatusBadge::side), status);
        }
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    icons.insert(key, icon);
    return icon;
}

} // namespace

bool WorkingCopyRow::isStaged(const WorkingCopyItem& item) {
    return isStagedArea(item);
}

QString WorkingCopyRow::checkboxLabel(const WorkingCopyItem& item) {
    return (isStagedArea(item) ? u"Unstage "_s : u"Stage "_s) + item.path;
}

WorkingCopyListModel::WorkingCopyListModel(QObject* parent)
    : QAbstractListModel(parent) {}

void WorkingCopyListModel::setStagingHandler(std::function<void(const WorkingCopyItem&, bool)> handler) {
    m_stagingHandler = std::move(handler);
}

QString WorkingCopyListModel::sectionTitle(Section section) {
    return section == Section::Staged ? u"Staged Changes"_s : u"Changes"_s;
}

QList<WorkingCopyListModel::Row> WorkingCopyListModel::rowsFor(const QList<WorkingCopyItem>& items) {
    QList<Row> staged;
    QList<Row> changes;
    for (const WorkingCopyItem& item : items) {
        Row row;
        row.item = item;
        row.key = item.id();
        (isStagedArea(item) ? staged : changes).append(std::move(row));
    }
    QList<Row> rows;
    rows.reserve(staged.size() + changes.size() + 2);
    auto addSection = [&rows](Section section, QList<Row>& files) {
        if (files.isEmpty())
            return;
        Row header;
        header.section = section;
        // Item ids contain a hyphen after the area's name, so these keys never meet one.
        header.key = section == Section::Staged ? u"#staged"_s : u"#changes"_s;
        rows.append(std::move(header));
        rows.append(std::move(files));
    };
    addSection(Section::Staged, staged);
    addSection(Section::Changes, changes);
    return rows;
}

void WorkingCopyListModel::setItems(const QList<WorkingCopyItem>& items) {
    QList<Row> rows = rowsFor(items);
    if (rows == m_rows)
        return;
    if (m_rows.isEmpty() || rows.isEmpty() || !applyIncrementally(rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        rebuildIndex();
        endResetModel();
    }
}

// Removes the rows that left, inserts the rows that came, then marks the rows whose file changed
// (a new status under the same id). Works when the rows that stay keep their order, which a
// stage, unstage, discard or edit elsewhere always does; anything else is a reset.
bool WorkingCopyListModel::applyIncrementally(const QList<Row>& rows) {
    QHash<QString, int> newRowOfKey;
    newRowOfKey.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (newRowOfKey.contains(rows[i].key))
            return false;
        else
            newRowOfKey.insert(rows[i].key, i);
    if (m_rowOfKey.size() != m_rows.size())
        return false;

    // The rows that stay must appear in the same order in both lists. Many scattered runs of
    // changes cost more as single steps than one reset.
    constexpr int maxRuns = 64;
    int runs = 0;
    int lastNewRow = -1;
    bool inRemovedRun = false;
    for (const Row& row : std::as_const(m_rows)) {
        const auto found = newRowOfKey.constFind(row.key);
        if (found == newRowOfKey.cend()) {
            if (!inRemovedRun && ++runs > maxRuns)
                return false;
            inRemovedRun = true;
            continue;
        }
        inRemovedRun = false;
        if (*found < lastNewRow)
            return false;
        if (*found > lastNewRow + 1 && ++runs > maxRuns)
            return false;
        lastNewRow = *found;
    }

    // Removals, from the end so that earlier row numbers stay valid; adjacent rows go together.
    for (int end = m_rows.size() - 1; end >= 0;) {
        if (newRowOfKey.contains(m_rows[end].key)) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !newRowOfKey.contains(m_rows[first - 1].key))
            --first;
        beginRemoveRows(QModelIndex(), first, end);
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // Insertions, from the start: what is left of the old rows keeps the new order, so each run
    // of rows unknown before goes in at its final place.
    // A row stayed when the old index knows its key (the removals have not touched the index).
    const QHash<QString, int>& kept = m_rowOfKey;
    for (int i = 0; i < rows.size();) {
        if (kept.contains(rows[i].key)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < rows.size() && !kept.contains(rows[last + 1].key))
            ++last;
        beginInsertRows(QModelIndex(), i, last);
        m_rows.insert(i, last - i + 1, Row());
        for (int k = i; k <= last; ++k)
            m_rows[k] = rows[k];
        endInsertRows();
        i = last + 1;
    }

    // Same ids, new contents.
    for (int i = 0; i < rows.size();) {
        if (m_rows[i] == rows[i]) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < rows.size() && !(m_rows[last + 1] == rows[last + 1]))
            ++last;
        for (int k = i; k <= last; ++k)
            m_rows[k] = rows[k];
        emit dataChanged(index(i), index(last));
        i = last + 1;
    }
    // The rows are now exactly the new ones, numbered as in the new list.
    m_rowOfKey = std::move(newRowOfKey);
    return true;
}

void WorkingCopyListModel::rebuildIndex() {
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOfKey.insert(m_rows[i].key, i);
}

bool WorkingCopyListModel::isSection(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row].section.has_value();
}

std::optional<WorkingCopyListModel::Section> WorkingCopyListModel::section(int row) const {
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row].section;
}

std::optional<WorkingCopyItem> WorkingCopyListModel::item(int row) const {
    if (row < 0 || row >= m_rows.size() || m_rows[row].section)
        return std::nullopt;
    return m_rows[row].item;
}

int WorkingCopyListModel::rowOfItem(const QString& id) const {
    // Section keys begin with "#", which no id does.
    if (id.startsWith(u'#'))
        return -1;
    return m_rowOfKey.value(id, -1);
}

int WorkingCopyListModel::rowOfSection(Section section) const {
    return m_rowOfKey.value(section == Section::Staged ? u"#staged"_s : u"#changes"_s, -1);
}

int WorkingCopyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant WorkingCopyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    if (row.section) {
        switch (role) {
        case Qt::DisplayRole:
            return sectionTitle(*row.section);
        case IsSectionRole:
            return true;
        case SectionRole:
            return static_cast<int>(*row.section);
        default:
            return {};
        }
    }
    const WorkingCopyItem& item = row.item;
    switch (role) {
    case Qt::DisplayRole:
        return item.path;
    case Qt::DecorationRole:
        return statusIcon(item.status);
    case Qt::CheckStateRole:
        return WorkingCopyRow::isStaged(item) ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
        return item.path;
    case Qt::AccessibleDescriptionRole:
    case CheckboxLabelRole:
        return WorkingCopyRow::checkboxLabel(item);
    case IsSectionRole:
        return false;
    case SectionRole:
        return static_cast<int>(isStagedArea(item) ? Section::Staged : Section::Changes);
    case ItemIdRole:
        return row.key;
    case StatusRole:
        return static_cast<int>(item.status);
    case AreaRole:
        return static_cast<int>(item.area);
    default:
        return {};
    }
}

bool WorkingCopyListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const std::optional<WorkingCopyItem> file = item(index.row());
    if (!file)
        return false;
    // The tick is not stored: it changes only when the reload shows the file in its new area.
    const bool wanted = value.toInt() == Qt::Checked;
    if (m_stagingHandler)
        m_stagingHandler(*file, wanted);
    return false;
}

Qt::ItemFlags WorkingCopyListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    if (m_rows[index.row()].section)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
