#pragma once

#include "help/HelpContent.h"

#include <QScrollArea>
#include <functional>

class MarkdownLabel;
class QAbstractButton;

// One topic of the manual: a header with its symbol, title and summary, its sections, and links
// to its related topics. Built for one topic; the help window makes a new one for another topic,
// so an article always starts scrolled to the top.
class HelpArticleView : public QScrollArea {
    Q_OBJECT
public:
    using ShowTopic = std::function<void(HelpTopic)>;

    HelpArticleView(HelpTopic topic, ShowTopic showTopic, QWidget* parent = nullptr);

    HelpTopic topic() const { return m_topic; }
    // The related-topic links, in order.
    QList<QAbstractButton*> relatedTopicButtons() const { return m_related; }

private:
    HelpTopic m_topic;
    QList<QAbstractButton*> m_related;
};

// One block of a section: a paragraph, numbered steps, bullets, a shortcut table, a tip or a warning.
class HelpBlockView : public QWidget {
    Q_OBJECT
public:
    explicit HelpBlockView(const HelpBlock& block, QWidget* parent = nullptr);

    // The keys a shortcut row shows: read from the binding that carries them (the QAction or QShortcut
    // whose object name is the row's command, anywhere in the program's windows), else the table's own
    // text (the commit composer's binding exists only while a working copy is shown).
    static QString shownKeys(const HelpShortcut& row);

    // One prose text through the inline Markdown renderer, wrapping and selectable.
    static MarkdownLabel* markdownText(const QString& text, QWidget* parent);
};
