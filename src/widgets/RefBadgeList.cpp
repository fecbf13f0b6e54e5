/*
 * Shows refs as a row of badges in two ways: as child widgets placed by arrange, and through a
 * static paint for callers that have only a painter. Both take their sizes from
 * BadgeLabel::badgeSize and the count from overflowText. For the widget, rebuild creates one badge
 * per ref up to the limit, and arrange decides how many of them fit, again after a resize or font
 * change. The two differ when space runs out: arrange folds refs into the count, while paint
 * shortens the badge that reaches the edge and ends the row there.
 */
#include "widgets/RefBadgeList.h"

#include "widgets/BadgeLabel.h"
#include "widgets/Palette.h"
#include "widgets/RefBadge.h"

#include <QEvent>
#include <QPainter>

RefBadgeList::RefBadgeList(QList<GitRef> refs, int limit, QWidget* parent)
    : QWidget(parent)
    , m_refs(std::move(refs))
    , m_limit(qMax(0, limit)) {
    // Narrower than its badges only when the space runs out, so that the labels beside it stay whole.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    rebuild();
}

QSize RefBadgeList::sizeHint() const {
    if (m_refs.isEmpty())
        return {0, 0};
    // Rounded up with a pixel to spare, so that a row given exactly its hint does not shorten a
    // badge over a fraction.
    return {qCeil(rowWidth(m_refs, m_limit, font())) + 1,
            qCeil(BadgeLabel::badgeSize(m_refs.first().name, font()).height())};
}

QSize RefBadgeList::minimumSizeHint() const {
    const QSize natural = sizeHint();
    if (m_refs.isEmpty())
        return natural;
    // With no badge shown the count covers all refs, so five refs give "+5". The result is capped
    // at the natural width because a single short name can be narrower than its count.
    const QString all = overflowText(m_refs, 0);
    const int least = qCeil(BadgeLabel::badgeSize(all, font()).width()) + 1;
    return {qMin(natural.width(), least), natural.height()};
}

void RefBadgeList::setRefs(const QList<GitRef>& refs) {
    if (refs == m_refs)
        return;
    m_refs = refs;
    rebuild();
    updateGeometry();
}

void RefBadgeList::rebuild() {
    qDeleteAll(m_badges);
    m_badges.clear();
    delete m_overflow;
    m_overflow = nullptr;
    for (const GitRef& ref : m_refs.first(qMin<qsizetype>(m_limit, m_refs.size()))) {
        auto* badge = new RefBadge(ref, this);
        badge->setObjectName(ref.fullName);
        m_badges << badge;
    }
    arrange();
}

void RefBadgeList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void RefBadgeList::changeEvent(QEvent* event) {
    // A new font changes the badge sizes even if the row itself is not resized, so it must be
    // arranged again.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        arrange();
    }
}

void RefBadgeList::arrange() {
    const QFont base = font();
    const qsizetype total = m_refs.size();
    // Badge i belongs to ref i: rebuild must run after each change of m_refs, or the widths
    // measured here would be applied to the wrong badges.
    const int capped = int(m_badges.size());
    QList<qreal> widths;
    for (const GitRef& ref : m_refs.first(capped))
        widths << BadgeLabel::badgeSize(ref.name, base).width();
    // The count of the refs after the first k.
    auto countWidth = [&](int k) { return BadgeLabel::badgeSize(overflowText(m_refs, k), base).width(); };
    // The narrowest a badge may get: a few letters and the ellipsis, or its whole name when that is
    // no longer.
    auto leastWidth = [&](int i) {
        // A name of up to four letters is not shortened, as three letters and the ellipsis would
        // save nothing.
        const QString& name = m_refs[i].name;
        if (name.size() <= fewestLetters + 1)
            return widths[i];
        return BadgeLabel::badgeSize(name.left(fewestLetters) + QStringLiteral("…"), base).width();
    };
    // The most badges that fit, the last of them possibly shortened, with room for the count of the rest.
    const qreal room = width();
    int shown = 0;
    qreal lastWidth = 0;
    // Tries the largest number first. Take three refs with badges 40 wide, a room of 100, a least
    // width of 30 and a count 20 wide: k = 3 uses 86 and leaves 14, too little; k = 2 reserves 23
    // and uses 43, which leaves 34, so two badges are shown and the second is cut to 34.
    for (int k = capped; k > 0; --k) {
        const qreal reserved = total > k ? countWidth(k) + spacing : 0;
        qreal used = 0;
        for (int i = 0; i < k - 1; ++i)
            used += widths[i] + spacing;
        const qreal left = room - reserved - used;
        // Both tests are needed: a name of thin letters can be narrower whole than its first
        // letters with the ellipsis.
        if (left >= widths[k - 1] || left >= leastWidth(k - 1)) {
            shown = k;
            lastWidth = qMin(left, widths[k - 1]);
            break;
        }
    }
    m_shown = shown;

    qreal x = 0;
    for (int i = 0; i < capped; ++i) {
        RefBadge* badge = m_badges[i];
        badge->setVisible(i < shown);
        if (i >= shown)
            continue;
        const bool whole = i < shown - 1 || lastWidth >= widths[i];
        const QSize size = badge->sizeHint();
        const int w = whole ? size.width() : qFloor(lastWidth);
        badge->setGeometry(qRound(x), (height() - size.height()) / 2, w, size.height());
        // x stays fractional and is rounded only when a badge is placed, so rounding errors do not
        // add up along the row.
        x += (whole ? widths[i] : lastWidth) + spacing;
    }
    // The count exists only while it counts something.
    if (shown >= total) {
        delete m_overflow;
        m_overflow = nullptr;
        return;
    }
    if (!m_overflow) {
        m_overflow = new BadgeLabel(QString(), overflowBackground(), Qt::white, this);
        m_overflow->setObjectName(QStringLiteral("overflow"));
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        m_overflow->show();
    }
    m_overflow->setText(overflowText(m_refs, shown));
    m_overflow->setToolTip(overflowToolTip(m_refs, shown));
    const QSize size = m_overflow->sizeHint();
    m_overflow->setGeometry(qRound(x), (height() - size.height()) / 2, size.width(), size.height());
}

QString RefBadgeList::overflowText(const QList<GitRef>& refs, int limit) {
    const qsizetype hidden = refs.size() - qMax(0, limit);
    return hidden > 0 ? QStringLiteral("+") + QString::number(hidden) : QString();
}

QString RefBadgeList::overflowToolTip(const QList<GitRef>& refs, int limit) {
    QStringList names;
    for (qsizetype i = qMax(0, limit); i < refs.size(); ++i)
        names << refs[i].name;
    return names.join(QStringLiteral(", "));
}

QColor RefBadgeList::overflowBackground() {
    return withAlpha(systemColor(SystemColor::Gray), 0.5);
}

qreal RefBadgeList::rowWidth(const QList<GitRef>& refs, int limit, const QFont& base) {
    qreal width = 0;
    int items = 0;
    for (const GitRef& ref : refs.first(qMin<qsizetype>(qMax(0, limit), refs.size()))) {
        width += BadgeLabel::badgeSize(ref.name, base).width();
        ++items;
    }
    const QString overflow = overflowText(refs, limit);
    if (!overflow.isEmpty()) {
        width += BadgeLabel::badgeSize(overflow, base).width();
        ++items;
    }
    // Gaps lie only between items; the lower bound keeps an empty row at 0 instead of -3.
    return width + spacing * qMax(0, items - 1);
}

QRectF RefBadgeList::paint(QPainter* painter, const QRectF& rect, const QList<GitRef>& refs, int limit,
                           const QFont& base) {
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    qreal x = rect.left();
    auto top = [&](const QString& text) {
        return rect.top() + (rect.height() - BadgeLabel::badgeSize(text, base).height()) / 2;
    };
    // The badge that reaches past the right edge is shortened with an ellipsis and ends the row.
    bool full = false;
    // Besides returning the text to draw, this sets full when the text had to be cut, which ends
    // the loop below and leaves out the count.
    auto fitted = [&](const QString& text) {
        if (x + BadgeLabel::badgeSize(text, base).width() <= rect.right())
            return text;
        full = true;
        return BadgeLabel::elidedText(text, rect.right() - x, base);
    };
    for (const GitRef& ref : refs.first(qMin<qsizetype>(qMax(0, limit), refs.size()))) {
        const QString text = fitted(ref.name);
        if (!text.isEmpty())
            x += BadgeLabel::paint(painter, QPointF(x, top(ref.name)), text, RefBadge::background(ref.kind),
                                   RefBadge::foreground(ref.kind), base) +
                 spacing;
        if (full)
            break;
    }
    QRectF overflowRect;
    const QString overflow = full ? QString() : fitted(overflowText(refs, limit));
    if (!overflow.isEmpty()) {
        const QPointF origin(x, top(overflow));
        const qreal width =
            BadgeLabel::paint(painter, origin, overflow, overflowBackground(), Qt::white, base);
        overflowRect = QRectF(origin, QSizeF(width, BadgeLabel::badgeSize(overflow, base).height()));
    }
    painter->restore();
    return overflowRect;
}
