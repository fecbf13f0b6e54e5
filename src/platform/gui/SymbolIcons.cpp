/*
 * Turns the program's symbol names into icons through one static table of candidate theme names,
 * which a hash indexes on first use. symbolIcon() asks the theme for each candidate in order,
 * except for one symbol that is painted here, and tintedSymbolIcon() recolours that result when
 * isMonochrome() finds a single colour in it. installIconTheme() sets the search paths and theme
 * names these lookups depend on, so it belongs before the first request for an icon.
 */
#include "platform/gui/SymbolIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>
#include <optional>

namespace {
// The order of themeNames is the order of preference: where a theme has several of them, the
// earliest wins.
struct Entry {
    const char* symbol;
    QStringList themeNames;
};

// One row per symbol the windows name. Standard freedesktop names first, Breeze's own after them.
const QList<Entry>& entries() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const QList<Entry> table = {
        {"arrow.clockwise", {"view-refresh"}},
        {"arrow.down.circle", {"cloud-download", "download", "go-down"}},
        {"arrow.down.to.line", {"vcs-pull", "go-bottom"}},
        {"arrow.right", {"arrow-right", "go-next"}},
        {"arrow.triangle.branch", {"vcs-branch"}},
        {"arrow.triangle.merge", {"vcs-merge"}},
        {"arrow.triangle.pull", {"vcs-merge-request", "vcs-merge"}},
        {"arrow.up.arrow.down", {"folder-sync", "view-refresh"}},
        {"arrow.up.to.line", {"vcs-push", "go-top"}},
        {"arrow.uturn.backward", {"edit-undo"}},
        {"checkmark", {"dialog-ok", "checkmark"}},
        {"checkmark.circle", {"emblem-success", "dialog-ok-apply"}},
        {"checkmark.circle.fill", {"data-success", "emblem-success"}},
        {"chevron.right", {"go-next"}},
        {"clock", {"clock", "chronometer"}},
        {"clock.arrow.circlepath", {"view-history", "document-open-recent"}},
        {"clock.fill", {"chronometer", "clock"}},
        {"cloud", {"folder-cloud", "folder-remote", "network-server"}},
        {"doc", {"text-x-generic"}},
        {"doc.text", {"text-plain", "text-x-generic"}},
        {"doc.text.magnifyingglass", {"document-preview", "edit-find"}},
        {"exclamationmark.triangle", {"dialog-warning"}},
        {"exclamationmark.triangle.fill", {"data-warning", "emblem-warning", "dialog-warning"}},
        {"finder", {"system-file-manager", "folder-open"}},
        {"folder", {"folder"}},
        {"keyboard", {"input-keyboard"}},
        {"lightbulb.fill", {"help-hint", "dialog-information"}},
        {"magnifyingglass", {"edit-find"}},
        {"minus.circle.fill", {"emblem-remove", "list-remove"}},
        {"person.badge.key.fill", {"dialog-password", "user-identity"}},
        {"person.crop.circle", {"user-identity"}},
        {"person.crop.circle.badge.plus", {"list-add-user", "user-identity"}},
        {"person.crop.circle.badge.questionmark", {"user-properties", "user-identity"}},
        {"person.crop.circle.fill", {"im-user-online", "user-identity"}},
        {"plus", {"list-add"}},
        {"questionmark.circle", {"question", "help-contextual", "help-about"}},
        {"shippingbox", {"folder-git", "package-x-generic"}},
        {"sparkles", {"tools-wizard", "help-about"}},
        {"tag", {"tag"}},
        {"tray", {"vcs-stash", "mail-folder-inbox"}},
        {"tray.and.arrow.down", {"vcs-stash", "archive-insert"}},
        {"tray.full", {"vcs-stash", "mail-folder-inbox"}},
        {"wrench.and.screwdriver", {"tools", "configure"}},
        {"xmark.circle", {"dialog-cancel", "window-close"}},
        {"xmark.circle.fill", {"data-error", "emblem-error", "dialog-error"}},
    };
    return table;
}

// The lookup side of entries(). Inserting a symbol a second time replaces the first, so with two
// rows for one symbol the later would count here while knownSymbolNames() would list both.
const QHash<QString, QStringList>& themeNamesBySymbol() {
    static const QHash<QString, QStringList> map = [] {
        QHash<QString, QStringList> result;
        for (const Entry& entry : entries())
            result.insert(QString::fromLatin1(entry.symbol), entry.themeNames);
        return result;
    }();
    return map;
}
} // namespace

// QHash::value gives an empty list for a missing key, and symbolIcon() relies on that to tell an
// unknown symbol from one the theme lacks.
QStringList symbolThemeNames(const QString& symbolName) {
    return themeNamesBySymbol().value(symbolName);
}

// Walks the table and not the hash, so the names come in the order of the rows.
QStringList knownSymbolNames() {
    QStringList names;
    for (const Entry& entry : entries())
        names << QString::fromLatin1(entry.symbol);
    return names;
}

namespace {
// A down arrow in a circle. The themes draw fetch and pull alike (an arrow down to a line), so
// fetch gets its own shape, in the palette's text colour.
QIcon circledDownArrowIcon() {
    // The colour becomes part of the pixmaps, so after a palette change the icon has to be
    // requested again to follow it.
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    // Each size is drawn on its own, which keeps the strokes sharper than scaling one picture
    // would.
    for (const int extent : {16, 22, 32, 48}) {
        QPixmap pixmap(extent, extent);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke grows with the icon: about 1.1 pixels at 16 and 3.4 at 48.
        const qreal pen = qMax(1.0, extent / 14.0);
        painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A stroke lies half outside its outline, so the circle is inset by a full pen width to
        // stay unclipped. At 16 pixels that leaves a circle about 13.7 wide.
        const QRectF circle = QRectF(0, 0, extent, extent).adjusted(pen, pen, -pen, -pen);
        painter.drawEllipse(circle);
        const QPointF center = circle.center();
        const qreal arm = circle.width() * 0.26;
        painter.drawLine(QPointF(center.x(), center.y() - arm), QPointF(center.x(), center.y() + arm));
        // Both halves of the arrowhead end at the foot of the shaft. Each covers 0.8 of an arm
        // across and 0.8 down, hence 45 degrees.
        painter.drawLine(QPointF(center.x() - arm * 0.8, center.y() + arm * 0.2),
                         QPointF(center.x(), center.y() + arm));
        painter.drawLine(QPointF(center.x() + arm * 0.8, center.y() + arm * 0.2),
                         QPointF(center.x(), center.y() + arm));
        // Ends the painting first, so the icon takes a finished pixmap that no painter still
        // holds.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

QIcon symbolIcon(const QString& symbolName) {
    if (symbolName == QLatin1String("arrow.down.circle"))
        return circledDownArrowIcon();
    const QStringList names = symbolThemeNames(symbolName);
    for (const QString& name : names)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    // With no hit the preferred name is still requested, which can give a null icon;
    // tintedSymbolIcon() checks for that.
    return names.isEmpty() ? QIcon() : QIcon::fromTheme(names.first());
}

namespace {
// Whether the icon is drawn in one colour (a symbol), not a picture whose inner marks a tint would
// paint over.
bool isMonochrome(const QIcon& icon) {
    // One rendering at 22 pixels stands for the whole icon; detail that shows only at larger sizes
    // does not count.
    const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> first;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels less than about half opaque are mostly soft edges, whose colour says little
            // about the drawing.
            if (pixel.alpha() < 128)
                continue;
            // The first solid pixel is the reference. The three channel differences are added up:
            // (35, 38, 41) against (60, 63, 66) gives 75 and passes, against (70, 73, 76) gives
            // 105 and ends the search. An icon without a solid pixel counts as one colour.
            if (!first)
                first = pixel;
            else if (qAbs(pixel.red() - first->red()) + qAbs(pixel.green() - first->green()) +
                         qAbs(pixel.blue() - first->blue()) >
                     90)
                return false;
        }
    return true;
}
} // namespace

QIcon tintedSymbolIcon(const QString& symbolName, const QColor& color) {
    const QIcon source = symbolIcon(symbolName);
    if (source.isNull() || !isMonochrome(source))
        return source;
    QIcon tinted;
    for (const int extent : {16, 22, 32, 48, 64}) {
        QPixmap pixmap = source.pixmap(extent, extent);
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha already in the pixmap and takes only the colour from the fill,
        // so the shape and its soft edges survive.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}

void installIconTheme() {
    // Platforms without a desktop theme (offscreen, minimal, a bare X server) search only Qt's
    // resources; add the system's icon folders.
    QStringList searchPaths = QIcon::themeSearchPaths();
    // The user's own folder comes first among the additions, but they are appended after the paths
    // Qt already has, which therefore keep priority.
    QStringList systemPaths{QDir::homePath() + QStringLiteral("/.icons")};
    systemPaths += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                             QStandardPaths::LocateDirectory);
    for (const QString& path : systemPaths)
        if (!searchPaths.contains(path) && QDir(path).exists())
            searchPaths << path;
    QIcon::setThemeSearchPaths(searchPaths);

    // Lightness runs from 0 to 255, so a window colour of 42 picks the dark variant and one of 239
    // the light one.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // Set before the check below, which reads the name back when it needs a main theme.
    QIcon::setFallbackThemeName(dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"));
    // Without a desktop session there is no theme at all, and Qt then looks nowhere.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QIcon::fallbackThemeName());
}
