#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// A circular avatar with up to two initials. Like the badges it comes twice: as a small widget, and as a
// static paint function for item delegates (rows paint it without a widget per row).
class AvatarView : public QWidget {
    Q_OBJECT
public:
    AvatarView(QString name, QString email, qreal size, QWidget* parent = nullptr);

    void setPerson(const QString& name, const QString& email);
    const QString& name() const { return m_name; }
    const QString& email() const { return m_email; }
    qreal diameter() const { return m_size; }

    // Up to two initials of the name's words (split at white space, ".", "_" and "-"); "?" without words.
    static QString initials(const QString& name);
    // The sum of the text's Unicode scalar values, wrapping at 64 bits.
    static quint64 colorSeed(const QString& text);
    // The palette colour for an e-mail address (its letter case does not matter).
    static QColor color(const QString& email);
    // Draws the avatar into the square of the given diameter at the rectangle's centre.
    static void paint(QPainter* painter, const QRectF& rect, const QString& name, const QString& email);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_email;
    qreal m_size;
};
