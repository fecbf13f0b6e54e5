#pragma once

#include "git/GitTypes.h"
#include "widgets/Palette.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// A letter tile for a file's change status.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(ChangeStatus status, QWidget* parent = nullptr);

    void setStatus(ChangeStatus status);
    ChangeStatus status() const { return m_status; }

    static constexpr qreal side = 18;
    static QString letter(ChangeStatus status);
    static QColor color(ChangeStatus status);
    // The same colour by name, for painting in a given palette.
    static SystemColor namedColor(ChangeStatus status);
    // The word assistive technologies read ("modified", "conflicted", …).
    static QString accessibilityLabel(ChangeStatus status);
    // Draws the 18-point tile centred in the rectangle.
    static void paint(QPainter* painter, const QRectF& rect, ChangeStatus status,
                      const QFont& base = QFont());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChangeStatus m_status;
};
