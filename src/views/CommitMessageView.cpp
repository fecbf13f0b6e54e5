#include "views/CommitMessageView.h"

#include <QEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The characters put into the text at once: the first part when the message is set, then the rest
// a part at a time from the event loop, so a message of megabytes never holds the window.
constexpr qsizetype firstBatch = 64 * 1024;
constexpr qsizetype laterBatch = 256 * 1024;

// How far back from a chunk's end a space is looked for, to cut a long line between words.
constexpr int chunkSlack = 512;

// Characters the text document reads as the end of a block or a frame; shown as spaces, so
// that every shown line keeps the length it has in the message.
bool endsABlock(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\r' || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1;
}

} // namespace

CommitMessageView::CommitMessageView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setViewportMargins(padding, padding, padding, padding);
    document()->setDocumentMargin(0);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    document()->setUndoRedoEnabled(false);
    m_filler = new QTimer(this);
    m_filler->setInterval(0);
    connect(m_filler, &QTimer::timeout, this, &CommitMessageView::fillMore);
}

void CommitMessageView::setMessage(const QString& message) {
    m_message = message;
    m_blockStarts.clear();
    QString shown;
    shown.reserve(message.size() + message.size() / lineChunk + 1);
    qsizetype lineStart = 0;
    while (lineStart <= message.size()) {
        qsizetype lineEnd = message.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = message.size();
        qsizetype start = lineStart;
        for (;;) {
            qsizetype end = lineEnd;
            if (end - start > lineChunk) {
                end = start + lineChunk;
                const qsizetype from = std::max(start + 1, end - chunkSlack);
                const qsizetype space = QStringView(message).sliced(from, end - from).lastIndexOf(u' ');
                if (space >= 0)
                    end = from + space + 1;
                else if (message.at(end).isLowSurrogate())
                    --end;
            }
            if (!m_blockStarts.empty())
                shown += u'\n';
            m_blockStarts.push_back(start);
            const qsizetype at = shown.size();
            shown += QStringView(message).sliced(start, end - start);
            for (qsizetype i = at; i < shown.size(); ++i)
                if (endsABlock(shown.at(i)))
                    shown[i] = u' ';
            if (end >= lineEnd)
                break;
            start = end;
        }
        lineStart = lineEnd + 1;
    }
    m_pending = std::move(shown);
    m_pendingFrom = 0;
    m_filler->stop();
    setPlainText(nextBatch(firstBatch));
    forgetHeights();
    if (!isComplete())
        m_filler->start();
}

QString CommitMessageView::nextBatch(qsizetype size) {
    qsizetype end = m_pending.size();
    if (m_pendingFrom + size < end) {
        // Whole lines only: the batch ends at a line feed, which the next batch begins with.
        const qsizetype feed = m_pending.indexOf(u'\n', m_pendingFrom + size);
        if (feed >= 0)
            end = feed;
    }
    QString batch = m_pending.mid(m_pendingFrom, end - m_pendingFrom);
    m_pendingFrom = end;
    if (m_pendingFrom >= m_pending.size()) {
        m_pending.clear();
        m_pendingFrom = 0;
    }
    return batch;
}

void CommitMessageView::fillMore() {
    if (isComplete())
        return;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(nextBatch(laterBatch));
    if (isComplete()) {
        m_filler->stop();
        forgetHeights();
    }
}

QString CommitMessageView::messageBetween(int start, int end) const {
    auto original = [this](int position) -> qsizetype {
        const QTextBlock block = document()->findBlock(position);
        if (!block.isValid() || size_t(block.blockNumber()) >= m_blockStarts.size())
            return m_message.size();
        return std::min(m_message.size(), m_blockStarts[block.blockNumber()] + (position - block.position()));
    };
    const qsizetype from = original(std::min(start, end));
    const qsizetype to = original(std::max(start, end));
    return m_message.mid(from, to - from);
}

void CommitMessageView::setHeightBound(QWidget* viewport) {
    if (m_heightBound)
        m_heightBound->removeEventFilter(this);
    m_heightBound = viewport;
    if (viewport)
        viewport->installEventFilter(this);
    forgetHeights();
}

int CommitMessageView::maximumBoxHeight() const {
    // Never so low that the box shows only a line or two.
    const int least = 6 * fontMetrics().lineSpacing() + 2 * padding;
    const int bound = m_heightBound ? m_heightBound->height() : 40 * fontMetrics().lineSpacing();
    return std::max(least, bound);
}

int CommitMessageView::heightForWidth(int width) const {
    const int bound = maximumBoxHeight();
    if (width != m_knownWidth || bound != m_knownBound) {
        const int textBound = bound - 1 - 2 * padding;
        const int text = textHeight(width - 2 * padding, textBound);
        // One pixel more: the text box scrolls unless its text ends above its last pixel row.
        m_knownHeight = text >= textBound ? bound : text + 1 + 2 * padding;
        m_knownWidth = width;
        m_knownBound = bound;
    }
    return m_knownHeight;
}

int CommitMessageView::textHeight(int textWidth, int bound) const {
    // The document's own layout, line for line, but only until the bound is passed.
    const QTextOption option = document()->defaultTextOption();
    const QFont font = document()->defaultFont();
    const qreal lineWidth = std::max(1, textWidth);
    qreal height = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
            if (height >= bound) {
                layout.endLayout();
                return bound;
            }
        }
        layout.endLayout();
    }
    return int(std::ceil(height));
}

QSize CommitMessageView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize CommitMessageView::minimumSizeHint() const {
    return {0, fontMetrics().lineSpacing() + 2 * padding};
}

QMimeData* CommitMessageView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(messageBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void CommitMessageView::wheelEvent(QWheelEvent* event) {
    // A wheel turn the box cannot follow scrolls the column around it instead; and the text's
    // size stays the column's (no zooming).
    const QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    const bool canScroll = (delta > 0 && bar->value() > bar->minimum()) ||
                           (delta < 0 && bar->value() < bar->maximum()) || event->angleDelta().x() != 0;
    if (!canScroll || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

bool CommitMessageView::eventFilter(QObject* watched, QEvent* event) {
    // A new width is asked for through the layout anyway; a new height changes the bound.
    if (watched == m_heightBound && event->type() == QEvent::Resize && m_knownBound >= 0 &&
        maximumBoxHeight() != m_knownBound)
        forgetHeights();
    return QPlainTextEdit::eventFilter(watched, event);
}

void CommitMessageView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
}

void CommitMessageView::forgetHeights() {
    m_knownWidth = -1;
    m_knownBound = -1;
    updateGeometry();
}
