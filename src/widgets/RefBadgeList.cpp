#include "widgets/RefBadgeList.h"

#include "platform/gui/SymbolIcons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <array>

namespace {

struct ColorPair {
    QRgb light;
    QRgb dark;
};

// The macOS system colours, which the design names; indexed by SystemColor.
constexpr std::array<ColorPair, 11> systemColors{{
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},     // pink
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},     // indigo
    {qRgb(40, 205, 65), qRgb(50, 215, 75)},     // green
    {qRgb(162, 132, 94), qRgb(172, 142, 104)},  // brown
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},    // yellow
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
    {qRgb(142, 142, 147), qRgb(152, 152, 157)}, // gray
}};

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QFont badgeFont(const QFont& base) {
    QFont font = captionFont(base);
    font.setWeight(QFont::Medium);
    return font;
}

constexpr qreal badgeCornerRadius = 4;
constexpr qreal badgeHorizontalPadding = 5;
constexpr qreal badgeVerticalPadding = 1;

// The text of a badge that may be at most `width` wide, shortened with an ellipsis (empty when even that
// does not fit).
QString elidedBadgeText(const QString& text, qreal width, const QFont& base) {
    const qreal room = width - 2 * badgeHorizontalPadding;
    if (room <= 0)
        return QString();
    return QFontMetricsF(badgeFont(base)).elidedText(text, Qt::ElideRight, room);
}

void fillRoundedRect(QPainter* painter, const QRectF& rect, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, color);
}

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
    return word.left(end > 0 ? end : 1);
}

} // namespace

QColor systemColor(SystemColor color, const QPalette& palette) {
    const ColorPair& pair = systemColors[size_t(color)];
    return QColor::fromRgb(isDark(palette) ? pair.dark : pair.light);
}

QColor systemColor(SystemColor color) {
    return systemColor(color, QApplication::palette());
}

QColor secondaryTextColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::Text), 0.55);
}

QFont captionFont(const QFont& base) {
    QFont font = base;
    // macOS sets captions at 10 points beside a 13-point body text.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(qMax(7.0, base.pointSizeF() * 10.0 / 13.0));
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(9, qRound(base.pixelSize() * 10.0 / 13.0)));
    return font;
}

QString plainTextToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QFont scaledFont(const QFont& base, qreal factor, std::optional<QFont::Weight> weight) {
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    if (weight)
        font.setWeight(*weight);
    return font;
}

QFont monospacedFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF());
    else if (base.pixelSize() > 0)
        font.setPixelSize(base.pixelSize());
    return font;
}

QLabel* plainLabel(const QString& text, QWidget* parent, bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

void setSecondaryStyle(QWidget* widget) {
    QPalette palette = widget->palette();
    const QColor secondary = secondaryTextColor(palette);
    // On a text background (a Base-coloured pane) a label draws with the Text role, not WindowText.
    palette.setColor(QPalette::WindowText, secondary);
    palette.setColor(QPalette::Text, secondary);
    widget->setPalette(palette);
}

void setButtonTextColor(QWidget* button, const QColor& color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    button->setPalette(palette);
}

void setLinkStyle(QPushButton* button) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setButtonTextColor(button, button->palette().color(QPalette::Link));
}

QFrame* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index) {
    if (!index.isValid())
        selection->clearSelection();
    else if (!selection->isSelected(index))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QWidget* symbolTextLabel(const QString& symbolName, const QString& text, const QColor& color,
                         const QFont& font, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int extent = QFontMetrics(font).height();
    auto* icon = new QLabel(row);
    icon->setPixmap(tintedSymbolIcon(symbolName, color).pixmap(extent, extent));
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = plainLabel(text, row);
    label->setObjectName(QStringLiteral("text"));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 1);
    return row;
}

// AvatarView -----------------------------------------------------------------------------------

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
    font.setPixelSize(qMax(1, qRound(size * 0.4)));
    font.setWeight(QFont::Medium);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(circle, Qt::AlignCenter, initials(name));
    painter->restore();
}

QSize AvatarView::sizeHint() const {
    const int side = qCeil(m_size);
    return {side, side};
}

void AvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    paint(&painter, QRectF(QPointF(0, 0), QSizeF(m_size, m_size)), m_name, m_email);
}

// BadgeLabel -----------------------------------------------------------------------------------

BadgeLabel::BadgeLabel(QString text, QColor background, QColor foreground, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_background(std::move(background))
    , m_foreground(std::move(foreground)) {
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSizeF BadgeLabel::badgeSize(const QString& text, const QFont& base) {
    const QFontMetricsF metrics(badgeFont(base));
    return {metrics.horizontalAdvance(text) + 2 * badgeHorizontalPadding,
            metrics.height() + 2 * badgeVerticalPadding};
}

qreal BadgeLabel::paint(QPainter* painter, const QPointF& topLeft, const QString& text,
                        const QColor& background, const QColor& foreground, const QFont& base) {
    const QSizeF size = badgeSize(text, base);
    const QRectF rect(topLeft, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, rect, badgeCornerRadius, background);
    painter->setFont(badgeFont(base));
    painter->setPen(foreground);
    painter->drawText(rect.adjusted(badgeHorizontalPadding, badgeVerticalPadding, -badgeHorizontalPadding,
                                    -badgeVerticalPadding),
                      Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
    return size.width();
}

QSize BadgeLabel::sizeHint() const {
    return badgeSize(m_text, font()).toSize() + QSize(1, 0);
}

bool BadgeLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainTextToolTip(toolTip()), this);
        return true;
    }
    return QWidget::event(event);
}

void BadgeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = badgeSize(m_text, font());
    // A row too narrow for its badges squeezes them; end the text in an ellipsis rather than cutting the
    // tile.
    const QString text = size.width() <= width() ? m_text : elidedBadgeText(m_text, width(), font());
    paint(&painter, QPointF(0, (height() - size.height()) / 2), text, m_background, m_foreground, font());
}

// RefBadge -------------------------------------------------------------------------------------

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

QColor RefBadge::foreground(RefKind kind) {
    return kind == RefKind::Tag ? QColor(Qt::black) : QColor(Qt::white);
}

// RefBadgeList ---------------------------------------------------------------------------------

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
    return {qCeil(rowWidth(m_refs, m_limit, font())) + 1,
            qCeil(BadgeLabel::badgeSize(m_refs.first().name, font()).height())};
}

QSize RefBadgeList::minimumSizeHint() const {
    const QSize natural = sizeHint();
    if (m_refs.isEmpty())
        return natural;
    const QString all = QStringLiteral("+") + QString::number(m_refs.size());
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
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        arrange();
    }
}

void RefBadgeList::arrange() {
    const QFont base = font();
    const qsizetype total = m_refs.size();
    const int capped = int(m_badges.size());
    QList<qreal> widths;
    for (const GitRef& ref : m_refs.first(capped))
        widths << BadgeLabel::badgeSize(ref.name, base).width();
    auto countWidth = [&](qsizetype folded) {
        return BadgeLabel::badgeSize(QStringLiteral("+") + QString::number(folded), base).width();
    };
    // The narrowest a badge may get: a few letters and the ellipsis, or its whole name when that is
    // no longer.
    auto leastWidth = [&](int i) {
        const QString& name = m_refs[i].name;
        if (name.size() <= fewestLetters + 1)
            return widths[i];
        return BadgeLabel::badgeSize(name.left(fewestLetters) + QStringLiteral("…"), base).width();
    };
    // The most badges that fit, the last of them possibly shortened, with room for the count of the rest.
    const qreal room = width();
    int shown = 0;
    qreal lastWidth = 0;
    for (int k = capped; k > 0; --k) {
        const qsizetype folded = total - k;
        const qreal reserved = folded > 0 ? countWidth(folded) + spacing : 0;
        qreal used = 0;
        for (int i = 0; i < k - 1; ++i)
            used += widths[i] + spacing;
        const qreal left = room - reserved - used;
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
        x += (whole ? widths[i] : lastWidth) + spacing;
    }
    QStringList folded;
    for (qsizetype i = shown; i < total; ++i)
        folded << m_refs[i].name;
    // The count exists only while it counts something.
    if (folded.isEmpty()) {
        delete m_overflow;
        m_overflow = nullptr;
        return;
    }
    if (!m_overflow) {
        m_overflow = new BadgeLabel(QString(), overflowBackground(), Qt::white, this);
        m_overflow->setObjectName(QStringLiteral("overflow"));
        m_overflow->show();
    }
    m_overflow->setText(QStringLiteral("+") + QString::number(folded.size()));
    m_overflow->setToolTip(folded.join(QStringLiteral(", ")));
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
    auto fitted = [&](const QString& text) {
        if (x + BadgeLabel::badgeSize(text, base).width() <= rect.right())
            return text;
        full = true;
        return elidedBadgeText(text, rect.right() - x, base);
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

// StatusBadge ----------------------------------------------------------------------------------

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
    return QStringLiteral("\u2022");
}

QColor StatusBadge::color(ChangeStatus status) {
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
    const QRectF tile(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, tile, badgeCornerRadius, color(status));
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
