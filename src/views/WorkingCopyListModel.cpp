#include "views/WorkingCopyListModel.h"

#include "widgets/StatusBadge.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <algorithm>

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

bool WorkingCopyListModel::Row::isSameRow(const Row& other) const {
    if (section || other.section)
        return section == other.section;
    return item.area == other.item.area && item.path == other.item.path;
}

QList<WorkingCopyListModel::Row> WorkingCopyListModel::rowsFor(const QList<WorkingCopyItem>& items) {
    QList<Row> staged;
    QList<Row> changes;
    for (const WorkingCopyItem& item : items)
        (isStagedArea(item) ? staged : changes).append(Row{std::nullopt, item});
    QList<Row> rows;
    rows.reserve(staged.size() + changes.size() + 2);
    if (!staged.isEmpty()) {
        rows.append(Row{Section::Staged, {}});
        rows.append(std::move(staged));
    }
    if (!changes.isEmpty()) {
        rows.append(Row{Section::Changes, {}});
        rows.append(std::move(changes));
    }
    return rows;
}

void WorkingCopyListModel::setItems(const QList<WorkingCopyItem>& items) {
    QList<Row> rows = rowsFor(items);
    if (m_rows.isEmpty() || rows.isEmpty()) {
        if (rows.isEmpty() && m_rows.isEmpty())
            return;
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    applyChanges(std::move(rows));
}

namespace {
constexpr int lookAhead = 16;
constexpr int maxSteps = 64;
} // namespace

// Walks the old and the new rows side by side. Where they part, a short look ahead tells an
// inserted run (the old row comes again a little later in the new list) from a removed one (the
// new row comes a little later in the old list); neither means the old row is replaced. A stage,
// unstage, discard or edit elsewhere is a handful of such steps; none are given when there would
// be more than maxSteps.
std::optional<QList<WorkingCopyListModel::Step>> WorkingCopyListModel::stepsBetween(const QList<Row>& from,
                                                                                    const QList<Row>& to) {
    QList<Step> steps;
    qsizetype i = 0, j = 0;
    while (i < from.size() || j < to.size()) {
        if (i < from.size() && j < to.size() && from[i].isSameRow(to[j])) {
            ++i;
            ++j;
            continue;
        }
        if (steps.size() == maxSteps)
            return std::nullopt;
        // Inserted: the old row is found a little further on in the new list (or the old list ended).
        qsizetype inserted = 0;
        if (i >= from.size()) {
            inserted = to.size() - j;
        } else {
            for (qsizetype d = 1; d <= lookAhead && j + d < to.size(); ++d)
                if (from[i].isSameRow(to[j + d])) {
                    inserted = d;
                    break;
                }
        }
        if (inserted > 0) {
            steps.append({j, inserted, 0});
            j += inserted;
            continue;
        }
        // Removed: the new row is found a little further on in the old list (or the new list ended).
        qsizetype removed = 0;
        if (j >= to.size()) {
            removed = from.size() - i;
        } else {
            for (qsizetype d = 1; d <= lookAhead && i + d < from.size(); ++d)
                if (from[i + d].isSameRow(to[j])) {
                    removed = d;
                    break;
                }
        }
        if (removed == 0)
            removed = 1;
        steps.append({j, 0, removed});
        i += removed;
    }
    return steps;
}

// A change too large for the walk (staging everything moves every row): the rows that stay at
// the top and at the bottom are kept, and those between are replaced in one removal and one
// insertion.
void WorkingCopyListModel::replaceMiddle(QList<Row> rows) {
    qsizetype top = 0;
    const qsizetype common = std::min(m_rows.size(), rows.size());
    while (top < common && m_rows[top] == rows[top])
        ++top;
    qsizetype bottom = 0;
    while (bottom < common - top && m_rows[m_rows.size() - 1 - bottom] == rows[rows.size() - 1 - bottom])
        ++bottom;
    const qsizetype oldEnd = m_rows.size() - bottom;
    const qsizetype newEnd = rows.size() - bottom;
    if (oldEnd > top) {
        beginRemoveRows(QModelIndex(), int(top), int(oldEnd - 1));
        m_rows.remove(top, oldEnd - top);
        endRemoveRows();
    }
    if (newEnd > top) {
        beginInsertRows(QModelIndex(), int(top), int(newEnd - 1));
        m_rows = std::move(rows);
        endInsertRows();
    }
}

// Applies the walk's steps; rows that stay but changed (a new status) are marked changed. When
// the lists differ more than the walk takes, it is not applied at all (see replaceMiddle).
void WorkingCopyListModel::applyChanges(QList<Row> rows) {
    const std::optional<QList<Step>> steps = stepsBetween(m_rows, rows);
    if (!steps) {
        replaceMiddle(std::move(rows));
        return;
    }
    qsizetype row = 0;          // m_rows[0, row) already equal rows[0, row)
    qsizetype changedFrom = -1; // start of a run of rows that stayed but changed
    auto flushChanged = [&] {
        if (changedFrom >= 0)
            emit dataChanged(index(int(changedFrom)), index(int(row - 1)));
        changedFrom = -1;
    };
    // Up to end the rows are the same rows in both lists.
    auto keepUpTo = [&](qsizetype end) {
        for (; row < end; ++row) {
            if (!(m_rows[row] == rows[row])) {
                m_rows[row] = rows[row];
                if (changedFrom < 0)
                    changedFrom = row;
            } else {
                flushChanged();
            }
        }
        flushChanged();
    };
    for (const Step& step : *steps) {
        keepUpTo(step.at);
        if (step.inserted > 0) {
            beginInsertRows(QModelIndex(), int(row), int(row + step.inserted - 1));
            m_rows.insert(row, step.inserted, Row());
            for (qsizetype k = row; k < row + step.inserted; ++k)
                m_rows[k] = rows[k];
            endInsertRows();
            row += step.inserted;
        } else {
            beginRemoveRows(QModelIndex(), int(row), int(row + step.removed - 1));
            m_rows.remove(row, step.removed);
            endRemoveRows();
        }
    }
    keepUpTo(rows.size());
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
    // A scan rather than an index: it is asked a few times per reload, and keeping an index of
    // thousands of ids would cost more than that at every reload.
    for (const auto area :
         {WorkingCopyItem::Area::Staged, WorkingCopyItem::Area::Unstaged, WorkingCopyItem::Area::Untracked}) {
        const QString prefix = WorkingCopyItem::areaName(area) + u'-';
        if (!id.startsWith(prefix))
            continue;
        const QStringView path = QStringView(id).sliced(prefix.size());
        for (int row = 0; row < m_rows.size(); ++row)
            if (!m_rows[row].section && m_rows[row].item.area == area && m_rows[row].item.path == path)
                return row;
        return -1;
    }
    return -1;
}

int WorkingCopyListModel::rowOfSection(Section section) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].section == section)
            return row;
    return -1;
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
    // The row is its checkbox to assistive technology: it is named by what ticking it does.
    case Qt::AccessibleTextRole:
    case CheckboxLabelRole:
        return WorkingCopyRow::checkboxLabel(item);
    case IsSectionRole:
        return false;
    case SectionRole:
        return static_cast<int>(isStagedArea(item) ? Section::Staged : Section::Changes);
    case ItemIdRole:
        return item.id();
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
