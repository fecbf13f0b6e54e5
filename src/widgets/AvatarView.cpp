/*
 * Paints a circle in a colour derived from the e-mail address, with initials derived from the
 * name. The static paint() does all the drawing for both uses: the widget's paintEvent() passes
 * its stored values, a delegate passes its own. Colour and initials are computed afresh on each
 * paint, so setPerson() just stores the values, renames the widget for accessibility and requests
 * a repaint.
 */
#include "widgets/AvatarView.h"

#include "widgets/Palette.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <array>

namespace {

// The avatar palette: created once, on first use, never changed.
const std::array<QColor, 8>& avatarPalette() {
    static const std::array<QColor, 8> palette{
        systemColor(SystemColor::Blue),   systemColor(SystemColor::Purple), systemColor(SystemColor::Pink),
        systemColor(SystemColor::Orange), systemColor(SystemColor::Teal),   systemColor(SystemColor::Indigo),
        systemColor(SystemColor::Green),  systemColor(SystemColor::Brown)};
    return palette;
}

bool isInitialsSeparator(char32_t c) {
    return c == U'.' || c == U'_' || c == U'-' || QChar::isSpace(c);
}

// The first user-perceived character of a word (a letter with its combining marks).
QString firstCharacter(const QString& word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary() gives -1 when there is no further boundary; the fallback then takes one
    // code unit.
    return word.left(end > 0 ? end : 1);
}

} // namespace

AvatarView::AvatarView(QString name, QString email, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_email(std::move(email))
    , m_size(size) {
    setAccessibleName(m_name);
    setFixedSize(sizeHint());
}

void AvatarView::setPerson(const QString& name, const QString& email) {
    m_name = name;
    m_email = email;
    setAccessibleName(m_name);
    update();
}

// Collects characters until a separator closes a word, and stops once two words are closed.
// "first.second third" gives "FS"; "--" closes no word and gives "?".
QString AvatarView::initials(const QString& name) {
    QStringList words;
    QString word;
    for (char32_t c : name.toUcs4()) {
        if (isInitialsSeparator(c)) {
            if (!word.isEmpty())
                words << word;
            word.clear();
            if (words.size() == 2)
                break;
        } else {
            word += QString::fromUcs4(&c, 1);
        }
    }
    if (!word.isEmpty() && words.size() < 2)
        words << word;
    if (words.isEmpty())
        return QStringLiteral("?");
    QString result;
    for (const QString& w : words)
        result += firstCharacter(w);
    return result.toUpper();
}

quint64 AvatarView::colorSeed(const QString& text) {
    quint64 sum = 0;
    for (char32_t c : text.toUcs4())
        sum += c; // unsigned: wraps on overflow
    return sum;
}

QColor AvatarView::color(const QString& email) {
    // Addresses that differ only in case share a colour: "AB" becomes "ab", 97 + 98 = 195, and 195
    // % 8 = 3 picks orange. The divisor must equal the palette's length.
    return avatarPalette()[colorSeed(email.toLower()) % 8];
}

void AvatarView::paint(QPainter* painter, const QRectF& rect, const QString& name, const QString& email) {
    const qreal size = qMin(rect.width(), rect.height());
    const QRectF circle(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    const QColor base = color(email);
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(circle);
    QFont font = painter->font();
    // A pixel size must be above zero, so tiny avatars get 1; a 24-pixel one gets 9.6, rounded to
    // 10.
    font.setPixelSize(qMax(1, qRound(size * 0.4)));
    font.setWeight(QFont::Medium);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(circle, Qt::AlignCenter, initials(name));
    painter->restore();
}

QSize AvatarView::sizeHint() const {
    // Rounded up so that a fractional diameter still fits: 22.5 gives 23.
    const int side = qCeil(m_size);
    return {side, side};
}

void AvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    paint(&painter, QRectF(QPointF(0, 0), QSizeF(m_size, m_size)), m_name, m_email);
}
