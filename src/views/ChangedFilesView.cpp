/*
 * Shows the rows of a ChangedFilesModel in one scrolling viewport, below an optional preamble
 * widget, and paints only what is exposed. relayout() turns the model into tables of file tops and
 * message heights, from which hit testing, scrolling and painting work without visiting every row.
 * It must therefore run before updateGeometries(), which derives the scroll ranges from its
 * result. Clicks and keys leave the model alone and emit toggleRequested, while
 * visibleFilesChanged says that other files may have come into view. ChangedFileDelegate supplies
 * both the drawing and the row heights, so the two agree.
 */
#include "views/ChangedFilesView.h"

#include "views/ChangedFilesModel.h"
#include "widgets/DiffView.h"
#include "widgets/Palette.h"
#include "widgets/StatusBadge.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>

using RowKind = ChangedFilesModel::RowKind;

namespace {

constexpr int countSpacing = 6;
constexpr int spinnerSide = 16;
// Also the number of animation steps: the view counts its spinner step modulo this value.
constexpr int spinnerSpokes = 12;

// Null for any other kind of model, a proxy included; the callers test for it.
const ChangedFilesModel* filesOf(const QModelIndex& index) {
    return qobject_cast<const ChangedFilesModel*>(index.model());
}

} // namespace

// ChangedFileDelegate --------------------------------------------------------------------------

QFont ChangedFileDelegate::headerFont(const QFont& base) {
    // A QFont is sized in points or in pixels, and the unused one reads as -1. A 13-point base
    // gives 12 points; a 9-pixel base would round to 8 and is held at 9.
    QFont font = base;
    // The callout style: 12 points beside a 13-point body text.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 12.0 / 13.0);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(9, qRound(base.pixelSize() * 12.0 / 13.0)));
    return font;
}

// The same for each file, as it depends on the font and the badge but not on the text. The view
// can so keep one header height for the whole list.
int ChangedFileDelegate::headerHeight(const QFont& base) {
    const int text = QFontMetrics(headerFont(base)).height();
    return std::max(text, int(StatusBadge::side)) + 2 * headerVerticalPadding;
}

int ChangedFileDelegate::messageHeight(const QString& text, int width, const QFont& base) {
    // At least one pixel, so a very narrow view still gives the text a usable rectangle. The
    // padding and the word wrap must match those in paint(), or a message would be cut off or
    // leave a gap.
    const int textWidth = std::max(1, width - 2 * messagePadding);
    // The huge height means no limit, and dividing by four leaves room for sums of coordinates.
    const QRect bounds = QFontMetrics(base).boundingRect(QRect(0, 0, textWidth, INT_MAX / 4),
                                                         Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.height() + 2 * messagePadding;
}

int ChangedFileDelegate::loadingHeight() {
    return spinnerSide + 2 * messagePadding;
}

// relayout() uses the same static height functions directly, so a change to a row's height belongs
// in those and not here.
QSize ChangedFileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = filesOf(index);
    if (!model)
        return {};
    const int width = option.rect.width();
    switch (RowKind(index.data(ChangedFilesModel::RowKindRole).toInt())) {
    case RowKind::Header:
        return {width, headerHeight(option.font)};
    case RowKind::Line:
        return {width, DiffLineRow::height()};
    case RowKind::NoContent:
    case RowKind::Error:
        return {width, messageHeight(index.data().toString(), width, option.font)};
    case RowKind::Loading:
        return {width, loadingHeight()};
    }
    return {};
}

void ChangedFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = filesOf(index);
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return;
    const int row = index.row();
    const int file = model->fileForRow(row);
    switch (model->rowKind(row)) {
    case RowKind::Header:
        paintHeader(painter, option, *model, file);
        return;
    case RowKind::Line:
        if (const DiffLine* line = model->line(row))
            DiffLineRow::paint(painter, option.rect, *line, option.palette);
        return;
    case RowKind::NoContent:
    case RowKind::Error: {
        // The view paints its rows with one shared painter, so font and pen are restored for the
        // next row.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(secondaryTextColor(option.palette));
        const QString text = model->rowKind(row) == RowKind::Error ? *model->errorMessage(file)
                                                                   : ChangedFilesModel::noContentText();
        painter->drawText(
            option.rect.adjusted(messagePadding, messagePadding, -messagePadding, -messagePadding),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->restore();
        return;
    }
    case RowKind::Loading: {
        const QRect box(option.rect.center().x() - spinnerSide / 2,
                        option.rect.center().y() - spinnerSide / 2, spinnerSide, spinnerSide);
        paintSpinner(painter, box, option.palette);
        return;
    }
    }
}

// Fills the row from both ends: x moves right past the chevron and the status, pathRight moves
// left past the counts, and the path takes what remains between them.
void ChangedFileDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                      const ChangedFilesModel& model, int file) const {
    const FileChange& change = model.change(file);
    const bool expanded = model.isExpanded(file);
    const QRect rect = option.rect;
    const QPalette& palette = option.palette;
    const QFont font = headerFont(option.font);
    const QFontMetrics metrics(font);
    const qreal centerY = rect.top() + rect.height() / 2.0;

    painter->save();
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing);
    int x = rect.left() + horizontalPadding;

    // Chevron: pointing right while collapsed, down while expanded.
    {
        // Both shapes are centred on the same point, 8 by 4 pixels when pointing down and 4 by 8
        // when pointing right, so toggling does not shift them.
        const qreal cx = x + chevronWidth / 2.0;
        QPainterPath path;
        if (expanded) {
            path.moveTo(cx - 4, centerY - 2);
            path.lineTo(cx, centerY + 2);
            path.lineTo(cx + 4, centerY - 2);
        } else {
            path.moveTo(cx - 2, centerY - 4);
            path.lineTo(cx + 2, centerY);
            path.lineTo(cx - 2, centerY + 4);
        }
        QPen pen(secondaryTextColor(palette), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->drawPath(path);
    }
    x += chevronWidth + spacing;

    if (model.showsStatus()) {
        painter->setPen(systemColor(ChangedFilesModel::statusColor(change.status), palette));
        // Right-aligned in a column of fixed width, so badges and paths line up from file to file
        // whatever the word.
        painter->drawText(QRect(x, rect.top(), statusWordWidth, rect.height()),
                          Qt::AlignRight | Qt::AlignVCenter, ChangedFilesModel::statusWord(change.status));
        x += statusWordWidth + spacing;

        StatusBadge::paint(painter, QRectF(x, rect.top(), StatusBadge::side, rect.height()), change.status,
                           option.font);
        x += int(StatusBadge::side) + spacing;
    }

    int pathRight = rect.right() - horizontalPadding;
    // Laid out from the right edge. With pathRight at 500, deletions 20 wide and additions 25
    // wide, the deletions start at 480 and the additions at 449; the path then ends one spacing
    // before that. Without counts the path keeps the whole width.
    if (const auto counts = ChangedFilesModel::countTexts(change)) {
        const int deletionsWidth = metrics.horizontalAdvance(counts->second);
        const int additionsWidth = metrics.horizontalAdvance(counts->first);
        const int deletionsLeft = pathRight - deletionsWidth;
        const int additionsLeft = deletionsLeft - countSpacing - additionsWidth;
        painter->setPen(systemColor(SystemColor::Green, palette));
        painter->drawText(QRect(additionsLeft, rect.top(), additionsWidth + 1, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, counts->first);
        painter->setPen(systemColor(SystemColor::Red, palette));
        painter->drawText(QRect(deletionsLeft, rect.top(), deletionsWidth + 1, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, counts->second);
        pathRight = additionsLeft - spacing;
    }

    // In a narrow row nothing may be left for the path, and then it is not drawn. Eliding in the
    // middle keeps the first folders and the file name readable.
    if (pathRight > x) {
        painter->setPen(palette.color(QPalette::Text));
        const QString path =
            metrics.elidedText(ChangedFilesModel::pathText(change), Qt::ElideMiddle, pathRight - x);
        painter->drawText(QRect(x, rect.top(), pathRight - x, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, path);
    }

    if (option.state & QStyle::State_HasFocus) {
        QColor focus = palette.color(QPalette::Highlight);
        focus.setAlphaF(0.6f);
        painter->setPen(QPen(focus, 2));
        painter->setBrush(Qt::NoBrush);
        // Half of the 2-pixel stroke falls outside the outline, so the inset of 2 keeps the ring
        // within its row.
        painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 4, 4);
    }
    painter->restore();
}

void ChangedFileDelegate::paintSpinner(QPainter* painter, const QRect& rect, const QPalette& palette) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // With the origin in the centre, each spoke is the same upright line turned by its angle.
    painter->translate(QRectF(rect).center());
    const qreal side = rect.width();
    QPen pen(palette.color(QPalette::Text));
    pen.setWidthF(1.6);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spinnerSpokes; ++i) {
        // How many steps ago the bright spoke stood here. At step 2, spoke 0 has age 2 and spoke 3
        // has age 11; adding the spoke count first keeps the remainder from going negative.
        const int age = (m_spinnerStep - i + spinnerSpokes) % spinnerSpokes;
        QColor color = palette.color(QPalette::Text);
        // Fades from full opacity at age 0 to a quarter at age 11.
        color.setAlphaF(float(1.0 - 0.75 * age / (spinnerSpokes - 1)));
        pen.setColor(color);
        painter->setPen(pen);
        // Saved for each spoke, so the rotations do not add up.
        painter->save();
        painter->rotate(360.0 * i / spinnerSpokes);
        painter->drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
        painter->restore();
    }
    painter->restore();
}

// ChangedFilesView -----------------------------------------------------------------------------

ChangedFilesView::ChangedFilesView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_delegate(new ChangedFileDelegate(this))
    , m_spinnerTimer(new QTimer(this)) {
    setItemDelegate(m_delegate);
    // Nothing is ever selected; the current index alone marks the place of the keyboard.
    setSelectionMode(NoSelection);
    // A click toggles a file where it is; it must not scroll the list.
    setAutoScroll(false);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    // Twelve steps of 80 milliseconds make one turn in just under a second.
    m_spinnerTimer->setInterval(80);
    // Only advances the animation. paintEvent() decides when the timer starts and stops.
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % spinnerSpokes;
        m_delegate->setSpinnerStep(m_spinnerStep);
        viewport()->update();
    });
    // Asks for the toggle and leaves the change to whoever listens; the view follows through the
    // model's signals. Clicks on lines or messages do nothing.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_files && index.isValid() && m_files->rowKind(index.row()) == RowKind::Header)
            emit toggleRequested(m_files->fileForRow(index.row()));
    });
    relayout();
}

void ChangedFilesView::setModel(QAbstractItemModel* model) {
    if (m_files)
        disconnect(m_files, nullptr, this, nullptr);
    // The base call can reach this view's virtual methods while the tables still describe the old
    // model. With m_files null, those that look up rows return early.
    m_files = nullptr;
    QAbstractItemView::setModel(model);
    // Stays null for a model of another type, and the view then shows no rows.
    m_files = qobject_cast<ChangedFilesModel*>(model);
    if (m_files) {
        // The order matters: the tables first, then the scroll ranges that depend on them, then
        // the repaint.
        auto changed = [this] {
            relayout();
            updateGeometries();
            viewport()->update();
        };
        connect(m_files, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_files, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_files, &QAbstractItemModel::modelReset, this, changed);
        connect(m_files, &QAbstractItemModel::layoutChanged, this, changed);
        // An error text replacing the progress can change the row's height.
        connect(m_files, &QAbstractItemModel::dataChanged, this, changed);
    }
    relayout();
    updateGeometries();
}

void ChangedFilesView::setPreamble(QWidget* preamble) {
    if (m_preamble)
        m_preamble->removeEventFilter(this);
    m_preamble = preamble;
    if (preamble) {
        // As a child of the viewport the preamble is clipped to it and can be moved along with the
        // rows.
        preamble->setParent(viewport());
        preamble->installEventFilter(this);
        preamble->show();
    }
    updateGeometries();
}

bool ChangedFilesView::eventFilter(QObject* watched, QEvent* event) {
    // Sent when the preamble's contents want another size. The answer waits for the next turn of
    // the event loop, when the preamble's own layout has handled the request and its height is up
    // to date.
    if (watched == m_preamble && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { updateGeometries(); });
    return QAbstractItemView::eventFilter(watched, event);
}

// Rebuilds the tables from the model, the font and the viewport width. With headers of 30 pixels,
// lines of 18 and three files of which the second shows four lines, m_fileTop becomes 0, 30, 132,
// 162. The last entry is the height of all rows together.
void ChangedFilesView::relayout() {
    m_headerHeight = ChangedFileDelegate::headerHeight(font());
    const int count = m_files ? m_files->fileCount() : 0;
    const int width = viewport()->width();
    m_fileTop.assign(size_t(count) + 1, 0);
    m_messageHeight.assign(size_t(count), 0);
    m_contentWidth = 0;
    // 64 bits wide, since many files with long diffs can add up to more pixels than an int holds.
    qint64 top = 0;
    for (int file = 0; file < count; ++file) {
        m_fileTop[size_t(file)] = top;
        qint64 height = m_headerHeight;
        const int contentRows = m_files->rowsOfFile(file) - 1;
        if (contentRows > 0) {
            // The first content row speaks for the whole file: content is either diff lines
            // throughout or a single message row.
            switch (m_files->rowKind(m_files->headerRow(file) + 1)) {
            case RowKind::Line:
                height += qint64(contentRows) * DiffLineRow::height();
                // The widest line of all expanded files, because they share one horizontal scroll
                // bar.
                m_contentWidth = std::max(m_contentWidth, m_files->contentWidth(file));
                break;
            case RowKind::NoContent:
                // A height other than 0 also tells the other methods that the content is one
                // message row; for diff lines the entry stays 0.
                m_messageHeight[size_t(file)] =
                    ChangedFileDelegate::messageHeight(ChangedFilesModel::noContentText(), width, font());
                break;
            case RowKind::Error:
                m_messageHeight[size_t(file)] =
                    ChangedFileDelegate::messageHeight(*m_files->errorMessage(file), width, font());
                break;
            case RowKind::Loading:
                m_messageHeight[size_t(file)] = ChangedFileDelegate::loadingHeight();
                break;
            case RowKind::Header:
                break;
            }
            height += m_messageHeight[size_t(file)];
        }
        top += height;
    }
    m_fileTop[size_t(count)] = top;
}

// Measured from the top of the first file, without preamble or scrolling. In the layout of 0, 30,
// 132, 162, row 4 is the third line of the second file: 30 for the file's top, 30 for its header
// and two lines of 18 give 96.
qint64 ChangedFilesView::rowTop(int row) const {
    const int file = m_files->fileForRow(row);
    const int offset = row - m_files->headerRow(file);
    qint64 top = m_fileTop[size_t(file)];
    if (offset == 0)
        return top;
    top += m_headerHeight;
    if (m_messageHeight[size_t(file)] == 0)
        top += qint64(offset - 1) * DiffLineRow::height();
    return top;
}

int ChangedFilesView::rowHeight(int row) const {
    const int file = m_files->fileForRow(row);
    if (row == m_files->headerRow(file))
        return m_headerHeight;
    const int message = m_messageHeight[size_t(file)];
    return message ? message : DiffLineRow::height();
}

// Lines are as wide as the widest one in the list, so a line's background reaches the edge however
// far the view is scrolled sideways.
int ChangedFilesView::rowWidth(int row) const {
    return m_files->rowKind(row) == RowKind::Line ? std::max(m_contentWidth, viewport()->width())
                                                  : viewport()->width();
}

QRect ChangedFilesView::visualRect(const QModelIndex& index) const {
    if (!m_files || !index.isValid() || index.model() != m_files || index.row() >= m_files->rowCount())
        return {};
    const int row = index.row();
    const qint64 top = m_preambleHeight + rowTop(row) - verticalOffset();
    // Headers and messages stay in place during horizontal scrolling; only diff lines move.
    const int left = m_files->rowKind(row) == RowKind::Line ? -horizontalOffset() : 0;
    // Rows far outside the viewport are clamped to half the int range, which leaves room to add
    // the height without overflow.
    return QRect(left, int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)), rowWidth(row), rowHeight(row));
}

// The reverse of visualRect(). The point is first turned into a distance from the top of the first
// file, so points on the preamble come out negative and give no index.
QModelIndex ChangedFilesView::indexAt(const QPoint& point) const {
    if (!m_files || m_files->fileCount() == 0)
        return {};
    const qint64 y = qint64(point.y()) + verticalOffset() - m_preambleHeight;
    if (y < 0 || y >= rowsHeight() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    auto it = std::upper_bound(m_fileTop.begin(), m_fileTop.end() - 1, y);
    const int file = int(it - m_fileTop.begin()) - 1;
    const qint64 local = y - m_fileTop[size_t(file)];
    const int header = m_files->headerRow(file);
    if (local < m_headerHeight)
        return m_files->index(header);
    const int contentRows = m_files->rowsOfFile(file) - 1;
    if (contentRows <= 0)
        return {};
    if (m_messageHeight[size_t(file)])
        return m_files->index(header + 1);
    const int line = int((local - m_headerHeight) / DiffLineRow::height());
    return m_files->index(header + 1 + std::min(line, contentRows - 1));
}

// The rectangle is in viewport coordinates, so its distance to the wanted place is added to the
// current scroll value. The scroll bar itself keeps the sum within its range.
void ChangedFilesView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(bar->value() + rect.top());
        break;
    case PositionAtBottom:
        bar->setValue(bar->value() + rect.bottom() - height + 1);
        break;
    case PositionAtCenter:
        bar->setValue(bar->value() + rect.center().y() - height / 2);
        break;
    // Moves as little as possible. In a viewport of 400, a row from 380 to 409 scrolls by 10. A
    // row taller than the viewport scrolls only until its top reaches the upper edge, so its
    // beginning stays in view.
    case EnsureVisible:
        if (rect.top() < 0)
            bar->setValue(bar->value() + rect.top());
        else if (rect.bottom() >= height)
            bar->setValue(bar->value() + std::min(rect.top(), rect.bottom() - height + 1));
        break;
    }
}

// The first and last file on screen, both inclusive, or nothing while only the preamble shows.
std::optional<std::pair<int, int>> ChangedFilesView::visibleFiles() const {
    if (!m_files || m_files->fileCount() == 0)
        return std::nullopt;
    const qint64 start = std::max<qint64>(0, verticalOffset() - m_preambleHeight);
    const qint64 end = qint64(verticalOffset()) + viewport()->height() - m_preambleHeight;
    if (end <= 0 || start >= rowsHeight())
        return std::nullopt;
    // The two searches treat a boundary differently: a file starting exactly at start is visible,
    // one starting exactly at end is not. With tops 0, 30, 132, a start of 40 and an end of 132,
    // both results are file 1.
    auto first = std::upper_bound(m_fileTop.begin(), m_fileTop.end() - 1, start);
    auto last = std::lower_bound(m_fileTop.begin(), m_fileTop.end() - 1, end);
    return std::make_pair(int(first - m_fileTop.begin()) - 1, int(last - m_fileTop.begin()) - 1);
}

// The direction is a signed number of files, so a page is just a larger step. A content row counts
// as its file, a negative row means no current one, and the result stops at the first or last file
// without wrapping.
int ChangedFilesView::nextHeader(int row, int direction) const {
    const int files = m_files->fileCount();
    if (files == 0)
        return -1;
    if (row < 0)
        return m_files->headerRow(direction > 0 ? 0 : files - 1);
    const int file = std::clamp(m_files->fileForRow(row) + direction, 0, files - 1);
    return m_files->headerRow(file);
}

// The keyboard moves from header to header and skips the diff lines between them, since a header
// is what can be toggled.
QModelIndex ChangedFilesView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    if (!m_files || m_files->fileCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int files = m_files->fileCount();
    // A page is counted as if every file were collapsed: 600 pixels over headers of 30 make 20
    // files. At least one, so the key has an effect in a tiny view.
    const int pageFiles = std::max(1, viewport()->height() / std::max(1, m_headerHeight));
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return m_files->index(nextHeader(row, -1));
    case MoveDown:
    case MoveNext:
        return m_files->index(nextHeader(row, 1));
    case MoveHome:
        return m_files->index(m_files->headerRow(0));
    case MoveEnd:
        return m_files->index(m_files->headerRow(files - 1));
    case MovePageUp:
        return m_files->index(nextHeader(row, -pageFiles));
    case MovePageDown:
        return m_files->index(nextHeader(row, pageFiles));
    default:
        return current;
    }
}

void ChangedFilesView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Handled before the base class, which has its own uses for these keys.
    if (m_files && current.isValid() && m_files->rowKind(current.row()) == RowKind::Header &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit toggleRequested(m_files->fileForRow(current.row()));
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
    // Automatic scrolling is off, so the view has to follow the keyboard's new place itself.
    if (currentIndex() != current && currentIndex().isValid())
        scrollTo(currentIndex());
}

int ChangedFilesView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int ChangedFilesView::verticalOffset() const {
    return verticalScrollBar()->value();
}

void ChangedFilesView::placePreamble() {
    const int width = viewport()->width();
    int height = 0;
    if (m_preamble) {
        // A wrapping preamble is asked for its height at the current width, so this has to be
        // repeated when the width changes. The minimum size hint is the floor.
        height = m_preamble->hasHeightForWidth() ? m_preamble->heightForWidth(width)
                                                 : m_preamble->sizeHint().height();
        height = std::max(height, m_preamble->minimumSizeHint().height());
        m_preamble->setGeometry(0, -verticalOffset(), width, height);
    }
    m_preambleHeight = height;
}

// Runs after each change of tables, preamble or viewport size. The preamble is placed first,
// because its height is part of the total that sets the scroll range.
void ChangedFilesView::updateGeometries() {
    const int before = m_preambleHeight;
    placePreamble();
    const QSize size = viewport()->size();
    const qint64 total = m_preambleHeight + rowsHeight();
    QScrollBar* vertical = verticalScrollBar();
    // Content of 1000 pixels in a viewport of 400 can scroll from 0 to 600; content that fits
    // gives an empty range.
    vertical->setRange(0, int(std::clamp<qint64>(total - size.height(), 0, INT_MAX)));
    vertical->setPageStep(size.height());
    vertical->setSingleStep(20);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_contentWidth - size.width()));
    horizontal->setPageStep(size.width());
    horizontal->setSingleStep(20);
    // Setting a smaller range can lower the scroll value, which leaves the preamble at its earlier
    // offset.
    if (m_preamble && m_preamble->y() != -verticalOffset())
        m_preamble->move(0, -verticalOffset());
    // A preamble of another height moves every row below it.
    if (before != m_preambleHeight)
        viewport()->update();
    noteVisibleChange();
    QAbstractItemView::updateGeometries();
}

// Repaints in full instead of shifting pixels, since sideways scrolling moves the diff lines but
// not the headers. The distances are not needed, as the offsets are read from the scroll bars.
void ChangedFilesView::scrollContentsBy(int dx, int dy) {
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    if (m_preamble)
        m_preamble->move(0, -verticalOffset());
    viewport()->update();
    noteVisibleChange();
}

void ChangedFilesView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // Message rows wrap to the width.
    relayout();
    updateGeometries();
}

// Announces the files in view when the widget appears, even if nothing scrolls afterwards.
void ChangedFilesView::showEvent(QShowEvent* event) {
    QAbstractItemView::showEvent(event);
    noteVisibleChange();
}

// Gathers the many calls of one turn of the event loop into a single signal.
void ChangedFilesView::noteVisibleChange() {
    if (m_visibleChangePending)
        return;
    m_visibleChangePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a listener that changes the layout can cause another one.
        m_visibleChangePending = false;
        emit visibleFilesChanged();
    });
}

void ChangedFilesView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    bool spinning = false;
    const auto range = visibleFiles();
    if (m_files && range) {
        const QRect exposed = event->rect();
        const int width = viewport()->width();
        const qint64 origin = qint64(m_preambleHeight) - verticalOffset(); // y of the first file's top
        // The exposed strip in the same coordinates as m_fileTop, with end exclusive. It can be
        // much smaller than the viewport.
        const qint64 start = exposed.top() - origin;
        const qint64 end = exposed.bottom() + 1 - origin;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex current = currentIndex();
        QColor divider = palette().color(QPalette::Text);
        divider.setAlphaF(0.12f);

        auto paintRow = [&](int row) {
            const QModelIndex index = m_files->index(row);
            option.rect = visualRect(index);
            option.index = index;
            // The option is shared between rows, so its state starts afresh for each; otherwise
            // the focus ring would carry over to later rows.
            option.state = QStyle::State_Enabled;
            if (index == current && hasFocus())
                option.state |= QStyle::State_HasFocus;
            if (m_files->rowKind(row) == RowKind::Loading)
                spinning = true;
            m_delegate->paint(&painter, option, index);
        };

        for (int file = range->first; file <= range->second; ++file) {
            const qint64 top = m_fileTop[size_t(file)];
            const qint64 bottom = m_fileTop[size_t(file) + 1];
            if (bottom <= start || top >= end)
                continue;
            const int header = m_files->headerRow(file);
            if (top + m_headerHeight > start)
                paintRow(header);
            const int contentRows = m_files->rowsOfFile(file) - 1;
            if (contentRows > 0) {
                if (m_messageHeight[size_t(file)]) {
                    paintRow(header + 1);
                } else {
                    const qint64 linesTop = top + m_headerHeight;
                    const int lineHeight = DiffLineRow::height();
                    const int first =
                        int(std::clamp<qint64>((start - linesTop) / lineHeight, 0, contentRows - 1));
                    const int last =
                        int(std::clamp<qint64>((end - linesTop) / lineHeight, 0, contentRows - 1));
                    for (int line = first; line <= last; ++line)
                        paintRow(header + 1 + line);
                }
            }
            // Lies on the last pixel row of the file and is drawn after its rows, which would
            // otherwise paint over it.
            const int dividerY = int(origin + bottom) - 1;
            painter.fillRect(QRect(0, dividerY, width, 1), divider);
        }
    }
    // A painted progress row starts the timer, each tick repaints the viewport, and the first
    // paint that meets no such row stops it. An idle list thus costs no wake-ups.
    if (spinning && !m_spinnerTimer->isActive())
        m_spinnerTimer->start();
    else if (!spinning && m_spinnerTimer->isActive())
        m_spinnerTimer->stop();
}
