#pragma once

#include <QHash>
#include <QLabel>

// A label for inline Markdown (InlineMarkdown): text from outside or the help book's prose, with
// code spans, strong, emphasis and web links. The text is selectable, wraps, and a link opens only
// through Workspace::openUrl, so an address that is no web page or mail address never opens.
class MarkdownLabel : public QLabel {
    Q_OBJECT
public:
    explicit MarkdownLabel(const QString& markdown = QString(), QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    QString markdown() const { return m_markdown; }

    // Lays the text out once per width: a layout asks the same label for the same widths many times,
    // and each answer of QLabel lays out the whole text again.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_markdown;
    mutable QHash<int, int> m_heightForWidth;
};
