#pragma once

#include "git/GitTypes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QFrame;
class QItemSelectionModel;
class QLabel;
class QPainter;
class QPalette;
class QPushButton;
class QModelIndex;

// The recurring visual vocabulary of the windows: avatars, badges, ref badges and status tiles.
// Each comes twice: as a small widget, and as static paint functions for item delegates (the
// history and pull-request rows paint them without a widget per row). They hold no state beyond
// the values they are given and run no commands.

// The platform's named adaptive colours, in their light or dark variant by the palette.
enum class SystemColor { Blue, Purple, Pink, Orange, Teal, Indigo, Green, Brown, Yellow, Red, Gray };
QColor systemColor(SystemColor color, const QPalette& palette);
QColor systemColor(SystemColor color); // for the application palette
// The dimmed foreground used for secondary texts, and the text colour itself.
QColor secondaryTextColor(const QPalette& palette);
// The colour at that opacity (0 to 1), whatever its own was.
QColor withAlpha(QColor color, qreal alpha);
// The font at the factor's size (point or pixel sized alike), in the weight when one is given.
QFont scaledFont(const QFont& base, qreal factor, std::optional<QFont::Weight> weight = std::nullopt);
// The system's fixed-width font at the base's size.
QFont monospacedFont(const QFont& base);
// The caption font: the small text of badges and tracking counts.
QFont captionFont(const QFont& base = QFont());
// A tooltip text ready for QToolTip, which would otherwise guess rich text in names from git.
QString plainTextToolTip(const QString& text);

// A plain-text label, wrapping unless told otherwise (texts from git, gh or the user are never
// read as rich text).
QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps = true);
// Draws the widget's text in the secondary colour.
void setSecondaryStyle(QWidget* widget);
// Gives a button's text the colour (a link's, a destructive action's) while it is enabled; disabled, it
// keeps the style's dimmed text so it does not look pressable.
void setButtonTextColor(QWidget* button, const QColor& color);
// A flat button drawn as a link: link-coloured text while enabled, a pointing-hand cursor.
void setLinkStyle(QPushButton* button);
// A sunken horizontal line between a view's header and its content.
QFrame* dividerLine(QWidget* parent);
// Shows the index as the list's selection: alone, unless the selection already holds it (a multiple
// selection around it stays); an invalid index clears the selection.
void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index);
// A symbol followed by wrapping, selectable text, both in one colour: the design's warning,
// failure and success labels.
QWidget* symbolTextLabel(const QString& symbolName, const QString& text, const QColor& color,
                         const QFont& font, QWidget* parent);

// A circular avatar with up to two initials.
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

// Short text on a rounded, coloured tile.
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
