#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// Short text on a rounded, coloured tile. The badges come twice: as a small widget, and as static paint
// functions for item delegates (the history and pull-request rows paint them without a widget per row).
// They hold no state beyond the values they are given and run no commands.
class BadgeLabel : public QWidget {
    Q_OBJECT
public:
    BadgeLabel(QString text, QColor background, QColor foreground, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    QColor background() const { return m_background; }
    QColor foreground() const { return m_foreground; }

    // The badge's size for a text in the given base font.
    static QSizeF badgeSize(const QString& text, const QFont& base = QFont());
    // Draws the badge with its top-left corner at the point; returns the badge's width.
    static qreal paint(QPainter* painter, const QPointF& topLeft, const QString& text,
                       const QColor& background, const QColor& foreground, const QFont& base = QFont());
    // The text of a badge that may be at most `width` wide, shortened with an ellipsis (empty when even
    // that does not fit).
    static QString elidedText(const QString& text, qreal width, const QFont& base = QFont());
    // Fills a tile with the badges' rounded corners.
    static void fillTile(QPainter* painter, const QRectF& rect, const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_background;
    QColor m_foreground;
};
