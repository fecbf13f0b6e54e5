/*
 * Draws one comment or review of a conversation as an avatar beside a tinted bubble. The
 * constructor builds the whole widget tree once, leaving out the badge and the body when there is
 * nothing to put in them. After that the date's wording is what changes: it is worked out from the
 * stored date at the end of construction and again whenever the entry is shown.
 */
#include "github/gui/TimelineEntry.h"

#include "github/gui/PullRequestRow.h"
#include "platform/RelativeDates.h"
#include "platform/gui/MarkdownLabel.h"
#include "widgets/AvatarView.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The tinted rounded background behind an entry's header and text.
class Bubble : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is read from the palette at every paint, so the tint follows a change of theme
    // without any stored state.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.05f); // a faint fill of the text colour, half of the faintest standard fill
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }
};

// Adds a font to the shared helper. The leading :: names that helper explicitly, as this overload
// has the same name.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = ::plainLabel(text, parent, false);
    label->setFont(font);
    return label;
}

} // namespace

TimelineEntry::TimelineEntry(const QString& author, const QDateTime& date, const QString& text,
                             std::optional<TimelineBadge> badge, QWidget* parent)
    : QWidget(parent)
    , m_dateValue(date) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new AvatarView(author, author, 28, this), 0, Qt::AlignTop);

    auto* bubble = new Bubble(this);
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QFont callout = PullRequestFonts::callout(font());
    QFont semibold = callout;
    semibold.setWeight(QFont::DemiBold);
    m_author = plainLabel(author, semibold, bubble);
    header->addWidget(m_author);
    if (badge) {
        // A null m_badge is how badgeLabel() reports that there is no badge, so the label is
        // created only here.
        m_badge = plainLabel(badge->text, callout, bubble);
        QPalette palette = m_badge->palette();
        const QColor color = badge->color ? systemColor(*badge->color, palette) : secondaryTextColor(palette);
        // On the conversation's text background the label draws with the Text role.
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        m_badge->setPalette(palette);
        header->addWidget(m_badge);
    }
    m_date = plainLabel(QString(), callout, bubble);
    setSecondaryStyle(m_date);
    header->addWidget(m_date);
    header->addStretch(1);
    auto* headerRow = new QWidget(bubble);
    headerRow->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    // Ignoring the width hint keeps a long author name or badge from forcing a minimum width on
    // the bubble.
    headerRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(headerRow);
    if (!text.isEmpty()) {
        m_body = new MarkdownLabel(text, bubble);
        // A long unbroken word (an address) wraps inside the bubble instead of widening it.
        QSizePolicy policy = m_body->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        m_body->setSizePolicy(policy);
        column->addWidget(m_body);
    }
    layout->addWidget(bubble, 1);
    // Has to come after m_date is created, because updateDate() writes straight to that label.
    updateDate();
}

void TimelineEntry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Worded as of the moment the entry is shown.
    updateDate();
}

void TimelineEntry::updateDate() {
    m_date->setText(RelativeDates::format(m_dateValue));
}
