#pragma once

#include <QString>

// A small inline Markdown renderer for text that may come from anyone (pull-request bodies and
// comments) as well as for the help book's prose. It reads code spans, strong and emphasis
// (asterisks and underscores), links ([text](address) and <address>) and backslash escapes, and
// nothing else: headings, lists, block quotes, raw HTML and images stay literal text, and white
// space and line breaks are kept as written.
//
// The result is a rich-text fragment for a QLabel or QTextBrowser set to Qt::RichText. It is safe
// for untrusted input: every character of the text is escaped, the only markup produced is
// <b>, <i>, <code>, <span>, <br> and <a href>, a link is made only for an absolute http, https or
// mailto address (WebLink::isOpenable; any other link stays literal text), and no image is ever referenced.
// Its time grows linearly with the text, however the text is crafted.
namespace InlineMarkdown {

struct Style {
    // CSS declarations for code spans, e.g. "background-color: rgba(128,128,128,30);".
    QString codeCss;
};

// The rendered text, wrapped in one <span> that keeps white space ("white-space: pre-wrap").
QString toHtml(const QString& markdown, const Style& style = {});

// The text with every HTML special character escaped and line breaks as <br>, for showing a text
// plainly inside rich text.
QString escape(const QString& text);

} // namespace InlineMarkdown
