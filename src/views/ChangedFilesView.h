#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

class ChangedFilesModel;
class QTimer;

// Paints the rows of a ChangedFilesModel: file headers (chevron, status word, status tile, path,
// line counts), diff lines through DiffLineRow, and the one-row states of an expanded file.
class ChangedFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ChangedFileDelegate(QObject* parent = nullptr)
        : QStyledItemDelegate(parent) {}

    static constexpr int horizontalPadding = 16;
    static constexpr int headerVerticalPadding = 9;
    static constexpr int spacing = 10;
    static constexpr int chevronWidth = 12;
    static constexpr int statusWordWidth = 80;
    static constexpr int messagePadding = 12;

    // The callout font of the headers.
    static QFont headerFont(const QFont& base);
    static int headerHeight(const QFont& base);
    // A row holding a message (an error, "No content changes") wrapped to the width.
    static int messageHeight(const QString& text, int width, const QFont& base);
    static int loadingHeight();

    // The step of the progress indicators' animation.
    void setSpinnerStep(int step) { m_spinnerStep = step; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const ChangedFilesModel& model,
                     int file) const;
    void paintSpinner(QPainter* painter, const QRect& rect, const QPalette& palette) const;

    int m_spinnerStep = 0;
};

// The changed files of a commit with their inline diffs, as one scrolling list that lays out and
// paints only the rows in sight. A preamble widget (the commit's metadata and message) scrolls
// above the rows. Headers keep to the viewport's width; diff lines scroll sideways together.
// Clicking a header, or Space or Return on the current one, toggles the file.
class ChangedFilesView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ChangedFilesView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    ChangedFilesModel* filesModel() const { return m_files; }
    // Shown above the rows at the full width of the viewport; the view does not own its layout.
    void setPreamble(QWidget* preamble);
    QWidget* preamble() const { return m_preamble; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // The first and last file with a row in sight, or none.
    std::optional<std::pair<int, int>> visibleFiles() const;
    // Where the rows start below the preamble, and their whole height.
    int preambleHeight() const { return m_preambleHeight; }
    qint64 rowsHeight() const { return m_fileTop.empty() ? 0 : m_fileTop.back(); }

signals:
    // A header was clicked or activated from the keyboard.
    void toggleRequested(int file);
    // The rows in sight changed (scrolling, resizing, rows added or removed, the view shown);
    // coalesced.
    void visibleFilesChanged();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void placePreamble();
    void noteVisibleChange();
    // Top of the row, relative to the first file's top.
    qint64 rowTop(int row) const;
    int rowHeight(int row) const;
    int rowWidth(int row) const;
    int nextHeader(int row, int direction) const;

    ChangedFilesModel* m_files = nullptr;
    ChangedFileDelegate* m_delegate;
    QPointer<QWidget> m_preamble;
    int m_preambleHeight = 0;
    std::vector<qint64> m_fileTop;    // each file's top below the preamble, then the total
    std::vector<int> m_messageHeight; // per file: the height of its one message row, 0 when none
    int m_headerHeight = 0;
    int m_contentWidth = 0;
    bool m_visibleChangePending = false;
    QTimer* m_spinnerTimer;
    int m_spinnerStep = 0;
};
