#pragma once

#include "git/GitTypes.h"
#include "widgets/BadgeLabel.h"

#include <QColor>

// A badge naming a ref, coloured by its kind.
class RefBadge : public BadgeLabel {
    Q_OBJECT
public:
    explicit RefBadge(const GitRef& ref, QWidget* parent = nullptr);

    const GitRef& ref() const { return m_ref; }
    // Background and foreground of a ref of that kind.
    static QColor background(RefKind kind);
    static QColor foreground(RefKind kind);

private:
    GitRef m_ref;
};
