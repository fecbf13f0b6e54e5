#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <vector>

class QTimer;

// A commit's message: plain, selectable text that wraps at word boundaries and, where a line has
// none (a long address), anywhere. Its cost follows what is in sight, whatever the message's
// size: the text is laid out only where it is shown, the box is as tall as its text up to the
// height of the column that scrolls it (a longer message scrolls inside the box), and that height
// is found by laying out the text only until the bound is reached.
//
// A line longer than lineChunk characters is shown as several lines, cut at a space near the
// bound where there is one, so that no single piece of text is laid out whole; copying gives the
// message as written.
class CommitMessageView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int lineChunk = 4096;
    static constexpr int padding = 16;

    explicit CommitMessageView(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    // Whether the whole message is in the text; a long one is added a part at a time from the
    // event loop after the first part shows.
    bool isComplete() const { return m_pending.isEmpty(); }
    const QString& message() const { return m_message; }
    // The message as written from `start` to `end` in the shown text (positions of the document).
    QString messageBetween(int start, int end) const;

    // The box grows with its text until it is as tall as this widget (the viewport that scrolls
    // the box); then its own text scrolls.
    void setHeightBound(QWidget* viewport);
    // The tallest the box gets now.
    int maximumBoxHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The height of the text laid out at that width, or `bound` when it is taller.
    int textHeight(int textWidth, int bound) const;
    void forgetHeights();
    QString nextBatch(qsizetype size);
    void fillMore();

    QString m_message;
    std::vector<qsizetype> m_blockStarts; // where each shown line starts in the message
    QString m_pending;                    // the shown text not yet in the document, from m_pendingFrom on
    qsizetype m_pendingFrom = 0;
    QTimer* m_filler;
    QPointer<QWidget> m_heightBound;
    mutable int m_knownWidth = -1;
    mutable int m_knownBound = -1;
    mutable int m_knownHeight = 0;
};
