/*
 * Draws a tile of fixed size with one letter for a file's change status. Static functions map the
 * status to its letter, colour and spoken word, and the static paint serves both the widget's
 * paintEvent and callers that have only a painter. The widget stores just the status: a change
 * renews the accessible name and schedules a repaint, and needs no new layout because the size
 * does not depend on the status.
 */
#include "widgets/StatusBadge.h"

#include "widgets/BadgeLabel.h"
#include "widgets/Fonts.h"

#include <QPainter>

StatusBadge::StatusBadge(ChangeStatus status, QWidget* parent)
    : QWidget(parent)
    , m_status(status) {
    setAccessibleName(accessibilityLabel(status));
    setFixedSize(sizeHint());
}

void StatusBadge::setStatus(ChangeStatus status) {
    m_status = status;
    setAccessibleName(accessibilityLabel(status));
    update();
}

QString StatusBadge::letter(ChangeStatus status) {
    switch (status) {
    case ChangeStatus::Added:
        return QStringLiteral("A");
    case ChangeStatus::Modified:
        return QStringLiteral("M");
    case ChangeStatus::Deleted:
        return QStringLiteral("D");
    case ChangeStatus::Renamed:
        return QStringLiteral("R");
    case ChangeStatus::Copied:
        return QStringLiteral("C");
    case ChangeStatus::TypeChanged:
        return QStringLiteral("T");
    case ChangeStatus::Unmerged:
        return QStringLiteral("U");
    case ChangeStatus::Untracked:
        return QStringLiteral("?");
    case ChangeStatus::Unknown:
        break;
    }
    // Unknown, like a value outside the list, gets a bullet in place of a letter.
    return QStringLiteral("\u2022");
}

QColor StatusBadge::color(ChangeStatus status) {
    // This takes the light or dark variant from the application palette, not from a widget's own.
    return systemColor(namedColor(status));
}

SystemColor StatusBadge::namedColor(ChangeStatus status) {
    switch (status) {
    case ChangeStatus::Added:
    case ChangeStatus::Untracked:
        return SystemColor::Green;
    case ChangeStatus::Deleted:
        return SystemColor::Red;
    case ChangeStatus::Renamed:
    case ChangeStatus::Copied:
        return SystemColor::Purple;
    case ChangeStatus::Unmerged:
        return SystemColor::Orange;
    case ChangeStatus::Modified:
    case ChangeStatus::TypeChanged:
    case ChangeStatus::Unknown:
        break;
    }
    return SystemColor::Blue;
}

QString StatusBadge::accessibilityLabel(ChangeStatus status) {
    switch (status) {
    case ChangeStatus::Added:
        return tr("added");
    case ChangeStatus::Modified:
        return tr("modified");
    case ChangeStatus::Deleted:
        return tr("deleted");
    case ChangeStatus::Renamed:
        return tr("renamed");
    case ChangeStatus::Copied:
        return tr("copied");
    case ChangeStatus::TypeChanged:
        return tr("type changed");
    case ChangeStatus::Unmerged:
        return tr("conflicted");
    case ChangeStatus::Untracked:
        return tr("untracked");
    case ChangeStatus::Unknown:
        break;
    }
    return tr("changed");
}

void StatusBadge::paint(QPainter* painter, const QRectF& rect, ChangeStatus status, const QFont& base) {
    // The tile keeps its size whatever the rectangle: in one 40 wide and 20 high at the origin it
    // starts at (11, 1).
    const QRectF tile(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    BadgeLabel::fillTile(painter, tile, color(status));
    // Bold is set on the derived copy, so the base font stays as it was; a 13-point base gives a
    // 10-point letter.
    QFont font = captionFont(base);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(tile, Qt::AlignCenter, letter(status));
    painter->restore();
}

QSize StatusBadge::sizeHint() const {
    return {int(side), int(side)};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(&painter, rect(), m_status, font());
}
