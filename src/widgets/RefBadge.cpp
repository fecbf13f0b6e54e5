/*
 * Colours a badge by its ref's kind; the colour functions are static, and RefBadgeList also uses
 * them to paint badges without widgets.
 */
#include "widgets/RefBadge.h"

#include "widgets/Palette.h"

RefBadge::RefBadge(const GitRef& ref, QWidget* parent)
    : BadgeLabel(ref.name, background(ref.kind), foreground(ref.kind), parent)
    , m_ref(ref) {}

QColor RefBadge::background(RefKind kind) {
    switch (kind) {
    case RefKind::Head:
    case RefKind::LocalBranch:
        return systemColor(SystemColor::Blue);
    case RefKind::Tag:
        return systemColor(SystemColor::Yellow);
    case RefKind::RemoteBranch:
        return withAlpha(systemColor(SystemColor::Gray), 0.75);
    case RefKind::Other:
        break;
    }
    return systemColor(SystemColor::Purple);
}

// Yellow is the light background here, so tags take black text and the other kinds white.
QColor RefBadge::foreground(RefKind kind) {
    return kind == RefKind::Tag ? QColor(Qt::black) : QColor(Qt::white);
}
