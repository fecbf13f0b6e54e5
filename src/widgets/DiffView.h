#pragma once

#include "git/GitTypes.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QStackedLayout;

// The displayed lines of a diff, file headers left out.
class DiffLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, OldNumberRole, NewNumberRole };

    explicit DiffLineModel(QObject* parent = nullptr);

    void setLines(const QList<DiffLine>& lines);
    const QList<DiffLine>& lines() const { return m_lines; }
    const DiffLine& line(int row) const { return m_lines.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<DiffLine> m_lines;
};

// How one diff line is drawn: old and new number, marker, text, on a tint by kind.
class DiffLineRow {
public:
    static constexpr int numberWidth = 44;
    static constexpr int markerWidth = 20;
    static constexpr int verticalPadding = 1;

    // The monospaced font of the rows.
    static QFont font();
    static int height();
    // "+", "−" (minus sign) or nothing.
    static QString marker(DiffLine::Kind kind);
    static QColor background(DiffLine::Kind kind); // transparent for untinted kinds
    static bool isSecondaryText(DiffLine::Kind kind);
    // A longer line is shown only up to this many characters, followed by cutNote(): drawing a
    // line lays it out whole, and a minified file's one line can hold megabytes.
    static constexpr qsizetype maxShownCharacters = 2000;
    // The line's text as shown: a single space when it is empty, so the row keeps its height;
    // cut at maxShownCharacters.
    static QString displayText(const DiffLine& line);
    // Cut for drawing, or cut already by the read of the diff.
    static bool isCut(const DiffLine& line) {
        return line.text.size() > maxShownCharacters || line.bytesRead.has_value();
    }
    // Drawn after a cut line's text, in the secondary colour: the characters shown and the
    // whole line's length, or, for a line the read stopped in, that it is longer than was read.
    static QString cutNote(const DiffLine& line);
    // Tabs stop every eight columns, as in a terminal.
    static constexpr int tabColumns = 8;
    // The width the row needs for that text, summed from the advances of its characters (each
    // measured once, then remembered) rather than by laying out the line, so filling a long diff
    // stays cheap. It errs on the wide side for text that shaping narrows.
    static int width(const DiffLine& line);
    static void paint(QPainter* painter, const QRect& rect, const DiffLine& line, const QPalette& palette);
};

class DiffLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DiffLineDelegate(QObject* parent = nullptr)
        : QStyledItemDelegate(parent) {}

    void setContentWidth(int width) { m_contentWidth = width; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_contentWidth = 0;
};

// A diff's lines, one row each, drawn only as they scroll into view; "No content changes" when
// nothing but file headers remains.
class DiffView : public QWidget {
    Q_OBJECT
public:
    explicit DiffView(QWidget* parent = nullptr);
    explicit DiffView(const QList<DiffLine>& lines, QWidget* parent = nullptr);

    void setLines(const QList<DiffLine>& lines);
    bool isEmptyDiff() const;
    // As a column inside another scroll area (the rows of a commit's changed files): as tall as
    // all its rows, scrolling only sideways. Rows are still drawn only where they are exposed.
    void setSizedToContent(bool sized);
    bool isSizedToContent() const { return m_isSizedToContent; }
    DiffLineModel* lineModel() const { return m_model; }
    QListView* listView() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    DiffLineModel* m_model;
    DiffLineDelegate* m_delegate;
    QListView* m_list;
    QLabel* m_empty;
    QStackedLayout* m_stack;
    int m_contentWidth = 0;
    bool m_isSizedToContent = false;
};
