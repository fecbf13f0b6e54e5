/*
 * Lays out a commit's details as a grid of titles and values, with the avatars at the right. The
 * constructor does all the building from the commit it is given, and addRow() puts each value in
 * the grid while recording its full text for rows(). Long values sit in labels that shorten what
 * they display to the available width but remember the whole text. Parent hashes are link-like
 * buttons that pass the hash to the callback.
 */
#include "views/CommitMetadataView.h"

#include "app/SmallViews.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>

using namespace Qt::StringLiterals;

namespace {

// The locale's long date without its weekday, then its long time (which has seconds and the
// short zone name), e.g. "March 15, 2024 12:00:00 PM UTC" in American English.
QString dateTimeFormat(const QLocale& locale) {
    // Works on format patterns, not on formatted dates. The pattern "dddd, MMMM d, yyyy" loses
    // "dddd, " and becomes "MMMM d, yyyy"; the time pattern is then put after it.
    QString date = locale.dateFormat(QLocale::LongFormat);
    // Three or four d's stand for a weekday name, one or two for the day of the month, so the day
    // number survives. This pattern takes the separators after a leading weekday; the next takes
    // those before a later one, turning "yyyy MMMM d, dddd" into "yyyy MMMM d".
    static const QRegularExpression leadingWeekday(u"^\\s*d{3,4}(?!d)[\\s,.]*"_s);
    static const QRegularExpression weekday(u"[\\s,]*(?<!d)d{3,4}(?!d)"_s);
    date.remove(leadingWeekday);
    date.remove(weekday);
    QString time = locale.timeFormat(QLocale::LongFormat);
    if (!time.contains(u's'))
        time = locale.timeFormat(QLocale::ShortFormat) + u":ss"_s;
    // In a Qt time pattern, t stands for the time zone.
    if (!time.contains(u't'))
        time += u" t"_s;
    return date.trimmed() + u' ' + time.trimmed();
}

} // namespace

// ElidedLabel ----------------------------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    // Values such as "Name <address>" contain angle brackets, which automatic format detection
    // could take for markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

// text() may hold a shortened string, so the full one is kept apart. The geometry update is needed
// because the size hint is computed from the full text.
void ElidedLabel::setFullText(const QString& text) {
    m_fullText = text;
    setToolTip(QString());
    updateElision();
    updateGeometry();
}

// Measured from the full text, not the displayed one; otherwise a label that was once shortened
// would never ask for its room back.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_fullText) + 2 * margin() + 2, metrics.height() + 2 * margin()};
}

// Lets a layout squeeze the label to the width of three ellipses, or to its natural width if that
// is smaller.
QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(u"…"_s) * 3), sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateElision();
}

void ElidedLabel::updateElision() {
    // The whole text whenever the label has its natural width: the eliding measure can differ
    // from the advance by a pixel and would cut a text that fits.
    const QString shown = width() >= sizeHint().width() ? m_fullText
                                                        : fontMetrics().elidedText(m_fullText, Qt::ElideRight,
                                                                                   std::max(0, width() - 2));
    // Setting a label's text can request a new layout, and this runs on every resize, so unchanged
    // text is left alone.
    if (shown != text())
        QLabel::setText(shown);
}

// LinkButton -----------------------------------------------------------------------------------

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The extra 4 pixels cover the one-pixel inset on each side in paintEvent() and leave 2 to
    // spare, so text at its natural width is not elided.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

QSize LinkButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(u"…"_s) * 3), sizeHint().height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = palette().color(QPalette::Link);
    if (isDown())
        color = color.darker(130);
    QFont font = this->font();
    font.setUnderline(underMouse());
    painter.setFont(font);
    painter.setPen(color);
    // The inset keeps the text off the focus frame, and the text is elided to this narrower width.
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, area.width()));
    // The base class paints nothing by itself, so keyboard focus has to be drawn here.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// CommitMetadataView ---------------------------------------------------------------------------

QString CommitMetadataView::formatDate(const QDateTime& date) {
    // Made once and reused until the locale changes.
    static QString localeName;
    static QString format;
    const QLocale locale;
    // The empty format covers the first call; the name comparison catches a later change of the
    // default locale.
    if (format.isEmpty() || locale.name() != localeName) {
        localeName = locale.name();
        format = dateTimeFormat(locale);
    }
    // The date is converted to the viewer's time zone, so the zone shown is theirs and not the one
    // stored with the commit.
    return locale.toString(date.toLocalTime(), format);
}

CommitMetadataView::CommitMetadataView(const Commit& commit,
                                       std::function<void(const QString&)> onSelectCommit, QWidget* parent)
    : QWidget(parent)
    , m_commit(commit)
    , m_onSelectCommit(std::move(onSelectCommit)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* grid = new QWidget(this);
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(5);
    m_grid->setColumnStretch(1, 1);

    const QFont mono = monospacedFont(font());
    auto text = [this](const QString& value, bool monospaced, const QFont& monoFont) {
        auto* label = new ElidedLabel(value, this);
        if (monospaced)
            label->setFont(monoFont);
        return label;
    };

    const QString author = commit.authorName + u" <"_s + commit.authorEmail + u">"_s;
    const QString committer = commit.committerName + u" <"_s + commit.committerEmail + u">"_s;
    const QString authorDate = formatDate(commit.authorDate);
    const QString committerDate = formatDate(commit.committerDate);
    addRow(tr("Author"), text(author, false, mono), author);
    addRow(tr("Author Date"), text(authorDate, false, mono), authorDate);
    addRow(tr("Committer"), text(committer, false, mono), committer);
    addRow(tr("Committer Date"), text(committerDate, false, mono), committerDate);
    // Without refs the row is omitted. The badge list is given a limit, while the recorded text
    // names every ref.
    if (!commit.refs.isEmpty()) {
        QStringList names;
        for (const GitRef& ref : commit.refs)
            names << ref.name;
        addRow(tr("Refs"), new RefBadgeList(commit.refs, refLimit, this), names.join(u", "_s));
    }
    addRow(tr("Commit Hash"), text(commit.hash, true, mono), commit.hash);
    // One row per parent: a root commit has none and a merge has several.
    for (const QString& parentHash : commit.parents) {
        auto* link = new LinkButton(parentHash, this);
        link->setFont(mono);
        link->setToolTip(tr("Show parent commit"));
        link->setAccessibleName(parentHash);
        connect(link, &QAbstractButton::clicked, this, [this, parentHash] {
            // Calling an empty std::function would throw, so without a callback a click does
            // nothing.
            if (m_onSelectCommit)
                m_onSelectCommit(parentHash);
        });
        m_parentButtons << link;
        addRow(tr("Parent Hash"), link, parentHash);
    }
    addRow(tr("Tree Hash"), text(commit.treeHash, true, mono), commit.treeHash);
    // The grid at its natural width (narrower only when the column is), then the flexible space.
    row->addWidget(grid, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addStretch(1);

    // The committer's avatar only when someone else committed; the author's overlaps it.
    auto* group = new QWidget(this);
    // Only the addresses are compared, so one address under two different names still gives a
    // single avatar.
    const bool showCommitter = commit.committerEmail != commit.authorEmail;
    if (showCommitter)
        m_avatars << new AvatarView(commit.committerName, commit.committerEmail, avatarSize, group);
    m_avatars << new AvatarView(commit.authorName, commit.authorEmail, avatarSize, group);
    // The avatars are placed by hand, each overlapping the one before by 10 pixels and raised
    // above it. If avatarSize were 40, two would start at 0 and 30 and x would end at 60; adding
    // back the last overlap gives a width of 70. A single one gives 30 + 10 = 40.
    int x = 0;
    for (AvatarView* avatar : m_avatars) {
        avatar->setGeometry(x, 0, avatarSize, avatarSize);
        avatar->raise();
        x += avatarSize - 10;
    }
    group->setFixedSize(x + 10, avatarSize);
    row->addWidget(group, 0, Qt::AlignVCenter);
}

// Rows appear in the order of the calls. The text is passed separately because the widget may
// display a shortened form or badges. Adding title and value to the grid's layout also makes them
// children of the grid's widget.
void CommitMetadataView::addRow(const QString& label, QWidget* value, const QString& text) {
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    setSecondaryStyle(title);
    m_grid->addWidget(title, m_rowCount, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Aligned, so that a fixed-width value (the ref badges) does not cap the whole column.
    m_grid->addWidget(value, m_rowCount, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ++m_rowCount;
    m_rows.append({label, text});
}

QList<std::pair<QString, QString>> CommitMetadataView::rows() const {
    return m_rows;
}
