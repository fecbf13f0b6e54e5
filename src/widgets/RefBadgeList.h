#pragma once

#include "git/GitTypes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class BadgeLabel;
class QPainter;
class RefBadge;

// The first `limit` refs as badges, then "+n" for the others with their names as tooltip. In a row
// narrower than its badges the last badge that still shows a few letters ends in an ellipsis, and
// the refs after it are folded into the "+n" count (and its tooltip) rather than drawn as badges
// too small to read.
class RefBadgeList : public QWidget {
    Q_OBJECT
public:
    RefBadgeList(QList<GitRef> refs, int limit, QWidget* parent = nullptr);

    void setRefs(const QList<GitRef>& refs);
    const QList<GitRef>& refs() const { return m_refs; }
    int limit() const { return m_limit; }
    // Every badge whole.
    QSize sizeHint() const override;
    // Every ref folded into one "+n".
    QSize minimumSizeHint() const override;
    // The refs shown as badges at the current width (the others are counted by the "+n" badge).
    int shownBadgeCount() const { return m_shown; }

    static constexpr qreal spacing = 3;
    // A badge shortened below this many letters is folded into the count instead.
    static constexpr int fewestLetters = 3;
    // "+n" for the refs beyond the limit, or empty when all fit.
    static QString overflowText(const QList<GitRef>& refs, int limit);
    // The names of the refs beyond the limit, joined by ", " (plain text: show it through plainTextToolTip).
    static QString overflowToolTip(const QList<GitRef>& refs, int limit);
    static QColor overflowBackground();
    // The width the row needs.
    static qreal rowWidth(const QList<GitRef>& refs, int limit, const QFont& base = QFont());
    // Draws the row from the rectangle's left edge, vertically centred, clipped to it; returns
    // the rectangle the overflow badge took (empty without one), for tooltips.
    static QRectF paint(QPainter* painter, const QRectF& rect, const QList<GitRef>& refs, int limit,
                        const QFont& base = QFont());

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void arrange();

    QList<GitRef> m_refs;
    int m_limit;
    QList<RefBadge*> m_badges;
    BadgeLabel* m_overflow = nullptr;
    int m_shown = 0;
};
