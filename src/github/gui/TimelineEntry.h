#pragma once

#include "widgets/Palette.h"

#include <QDateTime>
#include <QFrame>
#include <optional>

class QLabel;
class MarkdownLabel;

// A short coloured label beside an entry's author (a review's verdict); without a colour it is
// drawn in the secondary text colour.
struct TimelineBadge {
    QString text;
    std::optional<SystemColor> color;
    bool operator==(const TimelineBadge&) const = default;
};

// One entry of a pull request's conversation: the author's avatar, then a bubble with the author,
// an optional badge, the date relative to now and the text as inline Markdown.
class TimelineEntry : public QWidget {
    Q_OBJECT
public:
    TimelineEntry(const QString& author, const QDateTime& date, const QString& text,
                  std::optional<TimelineBadge> badge, QWidget* parent = nullptr);

    QLabel* authorLabel() const { return m_author; }
    QLabel* badgeLabel() const { return m_badge; } // null without a badge
    QLabel* dateLabel() const { return m_date; }
    MarkdownLabel* body() const { return m_body; } // null for an empty text

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateDate();

    QDateTime m_dateValue;
    QLabel* m_author;
    QLabel* m_badge = nullptr;
    QLabel* m_date;
    MarkdownLabel* m_body = nullptr;
};
