/*
 * Shows inline Markdown as rich text in a wrapping label and keeps long texts cheap to lay out.
 * setMarkdown() stores the source, and render() builds the HTML from it, shortened when isCut()
 * holds. Heights are remembered per width until new HTML or a change event makes them stale. The
 * code font and the colours are written into the HTML, so a palette or font change has to render
 * again.
 */
#include "platform/gui/MarkdownLabel.h"

#include "platform/InlineMarkdown.h"
#include "platform/TextCut.h"
#include "platform/gui/Workspace.h"

#include <QEvent>
#include <QFontDatabase>

MarkdownLabel::MarkdownLabel(const QString& markdown, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    // With this off, QLabel emits linkActivated instead of opening the address itself, and the
    // connection below hands it to Workspace::openUrl().
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    connect(this, &QLabel::linkActivated, this, [](const QString& link) { Workspace::openUrl(QUrl(link)); });
    setMarkdown(markdown);
}

void MarkdownLabel::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    render();
}

int MarkdownLabel::heightForWidth(int width) const {
    // Laying out rich text is costly, and a layout may ask for the same width many times.
    if (const auto known = m_heightForWidth.constFind(width); known != m_heightForWidth.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    m_heightForWidth.insert(width, height);
    return height;
}

bool MarkdownLabel::isLong() const {
    // Measures the Markdown source in UTF-16 units, not the rendered text: 2000 units still use
    // QLabel's own hints, 2001 use the estimates.
    return m_markdown.size() > 2000;
}

QSize MarkdownLabel::sizeHint() const {
    if (!isLong())
        return QLabel::sizeHint();
    // Its height is never used: a layout asks heightForWidth() of a label that wraps.
    const QMargins margins = contentsMargins();
    // A guess of 80 average characters, taken from font metrics alone, so that the long text need
    // not be laid out for a hint.
    const int width = 80 * fontMetrics().averageCharWidth() + margins.left() + margins.right() + 2 * margin();
    return {width, minimumSizeHint().height()};
}

QSize MarkdownLabel::minimumSizeHint() const {
    if (!isLong())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Room for 20 average characters and one line, again without touching the text.
    return {20 * fontMetrics().averageCharWidth() + margins.left() + margins.right() + 2 * margin(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin()};
}

void MarkdownLabel::changeEvent(QEvent* event) {
    // Fonts, styles and the like change the layout's answers.
    m_heightForWidth.clear();
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        render();
}

void MarkdownLabel::render() {
    // Code spans: the fixed-pitch font on the secondary colour at 12 % opacity.
    QColor background = palette().color(QPalette::PlaceholderText);
    background.setAlphaF(0.12);
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    InlineMarkdown::Style style;
    style.codeCss = QStringLiteral("font-family: '%1'; background-color: rgba(%2, %3, %4, %5);")
                        .arg(family)
                        .arg(background.red())
                        .arg(background.green())
                        .arg(background.blue())
                        .arg(background.alpha());
    QString html;
    if (isCut()) {
        // May be one less than the maximum, to keep a surrogate pair whole; the notice below
        // states this actual length.
        const qsizetype length = cutLength(m_markdown, maxShownCharacters);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        html = InlineMarkdown::toHtml(m_markdown.left(length), style) +
               QStringLiteral("<br/><br/><span style=\"color: %1;\">%2</span>")
                   .arg(secondary.name(),
                        InlineMarkdown::escape(tr("\u2026 text truncated after %1 of %2 characters")
                                                   .arg(length)
                                                   .arg(m_markdown.size())));
    } else {
        html = InlineMarkdown::toHtml(m_markdown, style);
    }
    // These heights belong to the former HTML, so they go before setText() can prompt a layout to
    // ask for new ones.
    m_heightForWidth.clear();
    setText(html);
    // Only a text with links is a stop for the Tab key.
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
    // The renderer escapes "<" in the source, so this string appears only where it made a real
    // link, not where someone typed the tag.
    if (html.contains(QLatin1String("<a href=")))
        flags |= Qt::LinksAccessibleByKeyboard;
    setTextInteractionFlags(flags);
}
