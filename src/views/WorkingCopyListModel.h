#pragma once

#include "git/GitTypes.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <optional>

// One file's row: its checkbox is ticked exactly when the file is staged.
struct WorkingCopyRow {
    static bool isStaged(const WorkingCopyItem& item);
    // "Stage <path>", or "Unstage <path>" for a staged file: the checkbox's accessible name.
    static QString checkboxLabel(const WorkingCopyItem& item);
};

// The rows of the working-copy list: a section row ("Staged Changes", "Changes") ahead of each
// non-empty section, then that section's files in the repository model's order.
//
// Section rows are never selectable. A file row's check state is read from the file (ticked
// when it is staged); setting it asks for the stage or unstage and changes nothing here, so the
// tick follows only the next reload of the working copy.
//
// setItems() applies a reload as removals, insertions and changed rows rather than a reset, so
// the selection and the scroll position of a long list survive it; it compares the rows in one
// pass, without an index, so a reload of thousands of files that moved one stays cheap. A change
// of more than a few dozen such steps (Stage All) is applied as one removal and one insertion
// between the rows that stay at the top and at the bottom.
class WorkingCopyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Section { Staged, Changes };
    enum Role {
        IsSectionRole = Qt::UserRole + 1,
        SectionRole,       // Section, as int
        ItemIdRole,        // the file's id
        StatusRole,        // ChangeStatus, as int
        AreaRole,          // WorkingCopyItem::Area, as int
        CheckboxLabelRole, // WorkingCopyRow::checkboxLabel
    };

    explicit WorkingCopyListModel(QObject* parent = nullptr);

    // Called with the file and the wanted state when a row's check state is set.
    void setStagingHandler(std::function<void(const WorkingCopyItem& item, bool staged)> handler);

    void setItems(const QList<WorkingCopyItem>& items);

    bool isSection(int row) const;
    std::optional<Section> section(int row) const;
    // The file of a row; none for a section row or a row out of range.
    std::optional<WorkingCopyItem> item(int row) const;
    // The row of the file with that id, or -1.
    int rowOfItem(const QString& id) const;
    // The row of a section, or -1 when it is absent.
    int rowOfSection(Section section) const;

    static QString sectionTitle(Section section);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::optional<Section> section; // a section row
        WorkingCopyItem item;           // a file row
        // The same row in two lists: the same section, or the same file in the same area.
        bool isSameRow(const Row& other) const;
        bool operator==(const Row&) const = default;
    };
    // Rows inserted or removed at a row of the new list.
    struct Step {
        qsizetype at = 0;
        qsizetype inserted = 0;
        qsizetype removed = 0;
    };
    static QList<Row> rowsFor(const QList<WorkingCopyItem>& items);
    void applyChanges(QList<Row> rows);
    static std::optional<QList<Step>> stepsBetween(const QList<Row>& from, const QList<Row>& to);
    void replaceMiddle(QList<Row> rows);

    QList<Row> m_rows;
    std::function<void(const WorkingCopyItem&, bool)> m_stagingHandler;
};
