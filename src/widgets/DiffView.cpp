/*
 * Shows a diff as a flat list of equally high rows, painted by a delegate without a widget per
 * row. DiffView::setLines() fills the model, which drops file headers, then measures the remaining
 * lines and gives the widest result to the delegate as the content width, which sets how far the
 * list scrolls sideways. DiffLineRow holds the geometry and text rules that measuring and painting
 * share; a change to one side must be made to the other. In the sized-to-content mode, fitHeight()
 * also fixes the view's height from the row count.
 */
#include "widgets/DiffView.h"

#include "platform/TextCut.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextOption>
#include <cmath>

// Told of each character whose advance is measured and of each row painted. No-ops in the program;
// the tests link counting definitions of their own, since the view's own paint events and its
// advance cache leave nothing a test could see from outside.
__attribute__((weak)) void diffLineRowMeasuredCharacter() {}
__attribute__((weak)) void diffLineRowPainted() {}

// DiffLineModel --------------------------------------------------------------------------------

DiffLineModel::DiffLineModel(QObject* parent)
    : QAbstractListModel(parent) {}

void DiffLineModel::setLines(const QList<DiffLine>& lines) {
    beginResetModel();
    // Rows index this filtered list, so a row number can differ from the line's position in the
    // caller's list.
    m_lines.clear();
    for (const DiffLine& line : lines)
        if (line.kind != DiffLine::Kind::FileHeader)
            m_lines << line;
    endResetModel();
}

int DiffLineModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DiffLineModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid and out-of-range indexes and those of another model, so the at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DiffLine& line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.text;
    case KindRole:
        return int(line.kind);
    case OldNumberRole:
        // A line without a number on this side gives an invalid QVariant, which a reader can tell
        // from the number 0.
        return line.oldNumber ? QVariant(*line.oldNumber) : QVariant();
    case NewNumberRole:
        return line.newNumber ? QVariant(*line.newNumber) : QVariant();
    default:
        return {};
    }
}

// DiffLineRow ----------------------------------------------------------------------------------

QFont DiffLineRow::font() {
    // Looked up once and then kept: the row height and the advance table are measured from this
    // font, so it must not change while the program runs.
    static const QFont font = [] {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(11);
        return fixed;
    }();
    return font;
}

int DiffLineRow::height() {
    static const int rowHeight = QFontMetrics(font()).height() + 2 * verticalPadding;
    return rowHeight;
}

QString DiffLineRow::marker(DiffLine::Kind kind) {
    switch (kind) {
    case DiffLine::Kind::Addition:
        return QStringLiteral("+");
    case DiffLine::Kind::Deletion:
        return QStringLiteral("\u2212");
    default:
        return {};
    }
}

QColor DiffLineRow::background(DiffLine::Kind kind) {
    QColor color;
    switch (kind) {
    case DiffLine::Kind::Hunk:
        color = systemColor(SystemColor::Blue);
        color.setAlphaF(0.08f);
        return color;
    case DiffLine::Kind::Addition:
        color = systemColor(SystemColor::Green);
        color.setAlphaF(0.15f);
        return color;
    case DiffLine::Kind::Deletion:
        color = systemColor(SystemColor::Red);
        color.setAlphaF(0.15f);
        return color;
    default:
        // Alpha 0 is what paint() tests to skip the fill.
        return Qt::transparent;
    }
}

bool DiffLineRow::isSecondaryText(DiffLine::Kind kind) {
    return kind == DiffLine::Kind::Hunk || kind == DiffLine::Kind::Meta;
}

QString DiffLineRow::displayText(const DiffLine& line) {
    if (line.text.isEmpty())
        return QStringLiteral(" ");
    if (!isCut(line))
        return line.text;
    return line.text.left(cutLength(line.text, maxShownCharacters));
}

QString DiffLineRow::cutNote(const DiffLine& line) {
    // Uses the same cut as displayText(), so the number in the note matches the text drawn before
    // it.
    const qsizetype shown =
        characterCount(QStringView(line.text).first(cutLength(line.text, maxShownCharacters)));
    // The read stopped inside this line, so its full length is unknown. The note gives the amount
    // read as a lower bound instead: 1048576 bytes read as "more than 1 MiB".
    if (line.bytesRead) {
        const QString read = QLocale().formattedDataSize(*line.bytesRead, 0, QLocale::DataSizeIecFormat);
        return QStringLiteral("  \u2026 line truncated after %1 characters of more than %2")
            .arg(shown)
            .arg(read);
    }
    return QStringLiteral("  \u2026 line truncated after %1 of %2 characters")
        .arg(shown)
        .arg(characterCount(line.text));
}

namespace {

// The advances of the row font's characters: printable ASCII up front, anything else measured on
// first sight.
class Advances {
public:
    Advances()
        : m_metrics(DiffLineRow::font()) {
        for (int i = 0; i < asciiCount; ++i)
            m_ascii[i] = m_metrics.horizontalAdvance(QChar(firstAscii + i));
        // Entry 0 is the space, so a tab is eight spaces wide: 48 pixels when a space takes 6.
        m_tab = DiffLineRow::tabColumns * m_ascii[0];
    }

    qreal tab() const { return m_tab; }

    qreal of(char32_t c) {
        // One comparison checks both ends of the range. The subtraction is unsigned, so 'A' (0x41)
        // gives index 33, while a control character such as 0x1f wraps to a huge value and goes to
        // measured().
        if (c - firstAscii < char32_t(asciiCount))
            return m_ascii[c - firstAscii];
        return measured(c);
    }

private:
    static constexpr char32_t firstAscii = 0x20;
    static constexpr int asciiCount = 0x7f - 0x20;

    qreal measured(char32_t c) {
        // Each character outside the ASCII table is measured once. The hash is written without a
        // lock, so the table belongs to the GUI thread.
        auto it = m_others.constFind(c);
        if (it == m_others.cend()) {
            diffLineRowMeasuredCharacter();
            it = m_others.insert(c, m_metrics.horizontalAdvance(QString::fromUcs4(&c, 1)));
        }
        return *it;
    }

    QFontMetricsF m_metrics;
    qreal m_ascii[asciiCount];
    qreal m_tab = 0;
    QHash<char32_t, qreal> m_others;
};

Advances& advances() {
    // Built on first use, because font metrics need a running GUI application.
    static Advances table;
    return table;
}

QTextOption textOption() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    // Must be the distance advanceOf() uses; otherwise drawn tabs would end elsewhere than the
    // measured ones, and a cut line's note would be misplaced.
    option.setTabStopDistance(advances().tab());
    return option;
}

} // namespace

namespace {

// The width of the text drawn from the start of a row's text cell.
qreal advanceOf(QStringView shown) {
    Advances& table = advances();
    const qreal tab = table.tab();
    qreal x = 0;
    const QChar* text = shown.constData();
    const qsizetype size = shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (c == U'\t') {
            // Moves to the next tab stop, a whole tab further when already on one: with 48-pixel
            // tabs, 50 goes to 96 and 48 also goes to 96. The small term covers rounding in the
            // summed advances: at 47.9999999 the text counts as standing on the stop, where a
            // plain floor would give the tab almost no width.
            x = (std::floor(x / tab + 1e-6) + 1) * tab;
            continue;
        }
        // A surrogate pair is one character with one advance, so both halves are consumed
        // together. An unpaired half is looked up by its own value.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        x += table.of(c);
    }
    return x;
}

} // namespace

int DiffLineRow::width(const DiffLine& line) {
    qreal x = 0;
    if (isCut(line))
        x = advanceOf(displayText(line)) + advanceOf(cutNote(line));
    else
        x = advanceOf(line.text);
    // The columns of paint() plus a small margin: a text 100.3 wide gives 88 + 20 + 101 + 4 = 213.
    // The text is rounded up so that its last character is not clipped.
    return 2 * numberWidth + markerWidth + int(std::ceil(x)) + 4;
}

void DiffLineRow::paint(QPainter* painter, const QRect& rect, const DiffLine& line, const QPalette& palette) {
    diffLineRowPainted();
    painter->save();
    const QColor tint = background(line.kind);
    if (tint.alpha() > 0)
        painter->fillRect(rect, tint);
    painter->setFont(font());
    const QColor secondary = secondaryTextColor(palette);
    const QRect cells = rect.adjusted(0, verticalPadding, 0, -verticalPadding);
    // Offsets count from the row's left edge: old number from 0, new number from 44, marker from
    // 88, text from 108.
    auto cell = [&](int left, int width) {
        return QRect(cells.left() + left, cells.top(), width, cells.height());
    };

    painter->setPen(secondary);
    if (line.oldNumber)
        painter->drawText(cell(0, numberWidth), Qt::AlignRight | Qt::AlignTop,
                          QString::number(*line.oldNumber));
    if (line.newNumber)
        painter->drawText(cell(numberWidth, numberWidth), Qt::AlignRight | Qt::AlignTop,
                          QString::number(*line.newNumber));
    painter->drawText(cell(2 * numberWidth, markerWidth), Qt::AlignHCenter | Qt::AlignTop, marker(line.kind));

    painter->setPen(isSecondaryText(line.kind) ? secondary : palette.color(QPalette::Text));
    const int textLeft = 2 * numberWidth + markerWidth;
    const QString text = displayText(line);
    const QRectF textCell(cell(textLeft, cells.width() - textLeft));
    painter->drawText(textCell, text, textOption());
    if (isCut(line)) {
        const QString note = cutNote(line);
        painter->setPen(secondary);
        // The note starts where advanceOf() says the text ended, so it relies on both being drawn
        // with the font that was measured.
        painter->drawText(textCell.adjusted(advanceOf(text), 0, 0, 0), note, textOption());
    }
    painter->restore();
}

// DiffLineDelegate -----------------------------------------------------------------------------

void DiffLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // The whole line is fetched from the model at once rather than role by role. With a proxy
    // model in between the cast fails and nothing is painted.
    const auto* model = qobject_cast<const DiffLineModel*>(index.model());
    if (!model)
        return;
    DiffLineRow::paint(painter, option.rect, model->line(index.row()), option.palette);
}

QSize DiffLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    int width = m_contentWidth;
    // At least as wide as the viewport, so the tint of a short line reaches the right edge; wider
    // when the longest line needs it, which gives the list its horizontal scroll range.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        width = qMax(width, view->viewport()->width());
    return {width, DiffLineRow::height()};
}

// DiffView -------------------------------------------------------------------------------------

DiffView::DiffView(QWidget* parent)
    : QWidget(parent)
    , m_model(new DiffLineModel(this))
    , m_delegate(new DiffLineDelegate(this))
    , m_list(new QListView(this))
    , m_empty(new QLabel(tr("No content changes"), this))
    , m_stack(new QStackedLayout(this)) {
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Only the visible rows are measured and drawn.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    // Lays the rows out again on a resize, since their width in sizeHint() follows the viewport.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSpacing(0);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_empty->setMargin(12);
    setSecondaryStyle(m_empty);

    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_empty);
}

DiffView::DiffView(const QList<DiffLine>& lines, QWidget* parent)
    : DiffView(parent) {
    setLines(lines);
}

void DiffView::setLines(const QList<DiffLine>& lines) {
    m_model->setLines(lines);
    m_contentWidth = 0;
    // Walks the model's filtered lines, so a long file header does not widen the view. This visits
    // every row, unlike painting, which is why width() has to stay cheap.
    for (const DiffLine& line : m_model->lines())
        m_contentWidth = qMax(m_contentWidth, DiffLineRow::width(line));
    m_delegate->setContentWidth(m_contentWidth);
    m_stack->setCurrentWidget(isEmptyDiff() ? static_cast<QWidget*>(m_empty) : m_list);
    // Needs the new row count and content width, so it comes after both are set.
    fitHeight();
    updateGeometry();
}

void DiffView::setSizedToContent(bool sized) {
    if (sized == m_isSizedToContent)
        return;
    m_isSizedToContent = sized;
    m_list->setVerticalScrollBarPolicy(sized ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Undoes the fixed height, because fitHeight() returns at once in this mode and would leave
    // the old limits in place.
    if (!sized) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    fitHeight();
}

void DiffView::fitHeight() {
    if (!m_isSizedToContent)
        return;
    if (isEmptyDiff()) {
        setFixedHeight(m_empty->sizeHint().height());
        return;
    }
    int height = m_model->rowCount() * DiffLineRow::height() + 2 * m_list->frameWidth();
    // Lines wider than the view bring up the horizontal scroll bar, which would otherwise cover
    // the last row, as there is no vertical scrolling here. Ten 16-pixel rows need 160, plus the
    // bar.
    if (m_contentWidth > width())
        height += m_list->horizontalScrollBar()->sizeHint().height();
    setFixedHeight(qMin(height, QWIDGETSIZE_MAX));
}

void DiffView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides whether the scroll bar needs room. Fixing the height can cause another
    // resize, but the result does not depend on the old height, so the second pass sets the same
    // value and it ends there.
    fitHeight();
}

bool DiffView::isEmptyDiff() const {
    return m_model->rowCount() == 0;
}

QSize DiffView::sizeHint() const {
    if (isEmptyDiff())
        return m_empty->sizeHint();
    // Tall enough for every row, so a caller that stacks diffs can show them whole.
    const qint64 height = qint64(m_model->rowCount()) * DiffLineRow::height() + 2;
    // The product is taken in 64 bits and capped at 1048576 before it is narrowed to int; 16-pixel
    // rows reach the cap at about 65536 lines.
    return {QWidget::sizeHint().width(), int(qMin<qint64>(height, 1 << 20))};
}
