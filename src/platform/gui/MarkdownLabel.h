#pragma once

#include <QHash>
#include <QLabel>

// A label for inline Markdown (InlineMarkdown): text from outside or the help book's prose, with
// code spans, strong, emphasis and web links. The text is selectable, wraps, and a link opens only
// through Workspace::openUrl, so an address that is no web page or mail address never opens.
class MarkdownLabel : public QLabel {
    Q_OBJECT
public:
    // A longer text is shown up to this many characters, then a line that says it was cut: laying
    // out text costs the window in proportion to its length, every time the width changes.
    static constexpr qsizetype maxShownCharacters = 20000;

    explicit MarkdownLabel(const QString& markdown = QString(), QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    QString markdown() const { return m_markdown; }
    bool isCut() const { return m_markdown.size() > maxShownCharacters; }

    // Lays the text out once per width: a layout asks the same label for the same widths many times,
    // and each answer of QLabel lays out the whole text again.
    int heightForWidth(int width) const override;
    // For a long text, the width of 80 average characters: QLabel finds a wrapping label's
    // preferred size by laying the whole text out several times.
    QSize sizeHint() const override;
    // For a long text, a few characters wide and a line high, for the same reason.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    bool isLong() const;

    QString m_markdown;
    mutable QHash<int, int> m_heightForWidth;
};
