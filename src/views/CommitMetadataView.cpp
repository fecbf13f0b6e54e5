#include "views/CommitMetadataView.h"

#include "platform/gui/Clipboard.h"
#include "widgets/AvatarView.h"
#include "widgets/Fonts.h"
#include "widgets/PlainLabels.h"
#include "widgets/RefBadgeList.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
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

QString ElidedLabel::copiedText() const {
    const QString selected = selectedText();
    const QString shown = text();
    if (selected.isEmpty() || shown == m_fullText)
        return selected;
    // The shown text is the start of the whole one and an ellipsis.
    const qsizetype kept = shown.size() - 1;
    if (!shown.endsWith(u'…') || !m_fullText.startsWith(QStringView(shown).first(kept)))
        return m_fullText;
    const int start = selectionStart();
    if (start < 0)
        return m_fullText;
    return start + selected.size() > kept ? m_fullText.mid(start) : selected;
}

void ElidedLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        Clipboard::copyText(copiedText());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ElidedLabel::contextMenuEvent(QContextMenuEvent* event) {
    // The label's own menu would copy the shortened text.
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    QAction* all = menu.addAction(tr("Select All"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        Clipboard::copyText(copiedText());
    else if (chosen == all)
        setSelection(0, int(text().size()));
    event->accept();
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
                                       std::function<void(const QString&)> onSelectCommit, QWidget* parent,
                                       bool isStash)
    : QWidget(parent)
    , m_commit(commit)
    , m_onSelectCommit(std::move(onSelectCommit)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    m_gridWidget = new QWidget(this);
    m_grid = new QGridLayout(m_gridWidget);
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
    // The refs row is always made and shown only while there are refs: a reload can add or take them.
    m_refBadges = new RefBadgeList({}, refLimit, this);
    m_refsRow = int(m_rows.size());
    addRow(tr("Refs"), m_refBadges, QString());
    m_refsTitle = m_cells.at(m_refsRow).first;
    ElidedLabel* commitHash = text(commit.hash, true, mono);
    m_hashValues << commitHash;
    addRow(tr("Commit Hash"), commitHash, commit.hash);
    for (qsizetype i = 0; i < commit.parents.size(); ++i) {
        const QString& parentHash = commit.parents.at(i);
        if (isStash && i > 0) {
            // The commits git keeps a stash's index and untracked files in; their hashes mean
            // nothing to the user.
            const QString label = i == 1 ? tr("Index") : tr("Untracked Files");
            const QString value =
                i == 1 ? tr("Saved with the stash") : tr("Saved with the stash, listed as added files");
            if (i == 2)
                m_untrackedRow = int(m_rows.size());
            addRow(label, text(value, false, mono), value);
            continue;
        }
        auto* link = new LinkButton(parentHash, this);
        link->setFont(mono);
        link->setToolTip(tr("Show parent commit"));
        link->setAccessibleName(parentHash);
        connect(link, &QAbstractButton::clicked, this, [this, parentHash] {
            if (m_onSelectCommit)
                m_onSelectCommit(parentHash);
        });
        m_parentButtons << link;
        m_hashValues << link;
        addRow(tr("Parent Hash"), link, parentHash);
    }
    ElidedLabel* treeHash = text(commit.treeHash, true, mono);
    m_hashValues << treeHash;
    addRow(tr("Tree Hash"), treeHash, commit.treeHash);
    setRefs(commit.refs);
    setUntrackedFilesShown(false);
    // The grid at its natural width (narrower only when the column is), then the flexible space.
    row->addWidget(m_gridWidget, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addStretch(1);

    // The committer's avatar only when someone else committed; the author's overlaps it.
    m_avatarGroup = new QWidget(this);
    const bool showCommitter = commit.committerEmail != commit.authorEmail;
    if (showCommitter)
        m_avatars << new AvatarView(commit.committerName, commit.committerEmail, avatarSize, m_avatarGroup);
    m_avatars << new AvatarView(commit.authorName, commit.authorEmail, avatarSize, m_avatarGroup);
    row->addWidget(m_avatarGroup, 0, Qt::AlignVCenter);
    placeAvatars(int(m_avatars.size()));
}

namespace {
// The overlapping avatars' width when that many are shown.
int avatarGroupWidth(int shown) {
    return shown > 0 ? shown * (CommitMetadataView::avatarSize - CommitMetadataView::avatarOverlap) +
                           CommitMetadataView::avatarOverlap
                     : 0;
}
} // namespace

void CommitMetadataView::placeAvatars(int shown) {
    // The last `shown` of them: the committer's gives way before the author's.
    const int hidden = int(m_avatars.size()) - shown;
    int x = 0;
    for (int i = 0; i < m_avatars.size(); ++i) {
        AvatarView* avatar = m_avatars[i];
        avatar->setVisible(i >= hidden);
        if (i < hidden)
            continue;
        avatar->setGeometry(x, 0, avatarSize, avatarSize);
        avatar->raise();
        x += avatarSize - avatarOverlap;
    }
    m_shownAvatars = shown;
    m_avatarGroup->setVisible(shown > 0);
    m_avatarGroup->setFixedSize(avatarGroupWidth(shown), avatarSize);
}

int CommitMetadataView::wholeHashWidth(const QFont& font, qsizetype hashLength) {
    // A parent's link is the widest way a hash is shown; hexadecimal digits share one advance.
    LinkButton link(QString(hashLength, u'0'));
    link.setFont(monospacedFont(font));
    return link.sizeHint().width();
}

int CommitMetadataView::hashesWidth() const {
    // The label column, then the widest hash whole.
    int labels = 0;
    int hashes = 0;
    for (const auto& [title, value] : m_cells)
        if (!title->isHidden())
            labels = qMax(labels, title->sizeHint().width());
    for (QWidget* value : m_hashValues)
        hashes = qMax(hashes, value->sizeHint().width());
    return labels + m_grid->horizontalSpacing() + hashes;
}

void CommitMetadataView::fitAvatars() {
    const int spacing = layout()->spacing();
    const int needed = hashesWidth();
    int shown = int(m_avatars.size());
    while (shown > 0 && needed + spacing + avatarGroupWidth(shown) > width())
        --shown;
    if (shown != m_shownAvatars)
        placeAvatars(shown);
    // Without the avatars still too narrow for a hash beside its label: each value goes under its
    // label, where a whole hash needs only its own width.
    const bool stacked = needed > width();
    if (stacked != m_stacked)
        placeCells(stacked);
}

void CommitMetadataView::placeCells(bool stacked) {
    m_stacked = stacked;
    for (const auto& [title, value] : m_cells) {
        m_grid->removeWidget(title);
        m_grid->removeWidget(value);
    }
    m_grid->setColumnStretch(1, stacked ? 0 : 1);
    m_grid->setVerticalSpacing(stacked ? 1 : 5);
    for (int row = 0; row < m_cells.size(); ++row) {
        const auto& [title, value] = m_cells.at(row);
        if (stacked) {
            // The space between rows goes above each label, so a value stays close to its own.
            title->setContentsMargins(0, row > 0 ? 6 : 0, 0, 0);
            m_grid->addWidget(title, 2 * row, 0, Qt::AlignLeft | Qt::AlignBottom);
            m_grid->addWidget(value, 2 * row + 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            title->setContentsMargins(0, 0, 0, 0);
            m_grid->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignVCenter);
            m_grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // Placed now, not on a later pass, so no frame shows the old arrangement at the new width.
    m_grid->activate();
    m_gridWidget->updateGeometry();
    layout()->activate();
}

void CommitMetadataView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitAvatars();
}

void CommitMetadataView::setRefs(const QList<GitRef>& refs) {
    m_commit.refs = refs;
    m_refBadges->setRefs(refs);
    m_refBadges->setVisible(!refs.isEmpty());
    m_refsTitle->setVisible(!refs.isEmpty());
    QStringList names;
    for (const GitRef& ref : refs)
        names << ref.name;
    m_rows[m_refsRow].second = names.join(u", "_s);
}

void CommitMetadataView::setUntrackedFilesShown(bool shown) {
    if (m_untrackedRow < 0)
        return;
    m_isShowingUntrackedFiles = shown;
    // By the row's own cells: where they sit in the grid depends on the width.
    const auto& [title, value] = m_cells.at(m_untrackedRow);
    title->setVisible(shown);
    value->setVisible(shown);
}

void CommitMetadataView::addRow(const QString& label, QWidget* value, const QString& text) {
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    setSecondaryStyle(title);
    m_grid->addWidget(title, m_rowCount, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Aligned, so that a fixed-width value (the ref badges) does not cap the whole column.
    m_grid->addWidget(value, m_rowCount, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ++m_rowCount;
    m_rows.append({label, text});
    m_cells.append({title, value});
}

QList<std::pair<QString, QString>> CommitMetadataView::rows() const {
    QList<std::pair<QString, QString>> shown;
    for (int row = 0; row < m_rows.size(); ++row) {
        if ((row == m_refsRow && m_commit.refs.isEmpty()) ||
            (row == m_untrackedRow && !m_isShowingUntrackedFiles))
            continue;
        shown.append(m_rows.at(row));
    }
    return shown;
}
