#include "views/CommitMessageView.h"

#include <QEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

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
                const qsizetype space = message.lastIndexOf(u' ', end - 1);
                if (space >= end - chunkSlack && space > start)
                    end = space + 1;
                else if (message.at(end).isLowSurrogate())
                    --end;
            }
            if (!m_blockStarts.empty())
                shown += u'\n';
            m_blockStarts.push_back(start);
            for (qsizetype i = start; i < end; ++i) {
                const QChar c = message.at(i);
                shown += endsABlock(c) ? QChar(u' ') : c;
            }
            if (end >= lineEnd)
                break;
            start = end;
        }
        lineStart = lineEnd + 1;
    }
    setPlainText(shown);
    forgetHeights();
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
