#include "platform/gui/SymbolIcons.h"

#include "support/GTestQt.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Every symbol the windows name, as the screens are described.
const QStringList kSymbolsInUse = {
    // main window, toolbar, sidebar, detail placeholders
    "arrow.triangle.branch",
    "doc.text",
    "tray",
    "arrow.triangle.pull",
    "clock",
    "folder",
    "finder",
    "arrow.clockwise",
    "arrow.down.circle",
    "arrow.down.to.line",
    "arrow.up.to.line",
    "tray.and.arrow.down",
    "clock.arrow.circlepath",
    "tray.full",
    "cloud",
    "tag",
    "checkmark",
    "person.crop.circle",
    // history, commit, working copy, tree browser, banner
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "chevron.right",
    "doc",
    "shippingbox",
    "checkmark.circle",
    // GitHub account, sign-in, pull requests, checks
    "person.crop.circle.fill",
    "person.crop.circle.badge.plus",
    "person.crop.circle.badge.questionmark",
    "person.badge.key.fill",
    "checkmark.circle.fill",
    "plus",
    "arrow.right",
    "arrow.triangle.merge",
    "xmark.circle",
    "xmark.circle.fill",
    "clock.fill",
    "minus.circle.fill",
    // help book (topics, callouts, search placeholder, help buttons)
    "sparkles",
    "doc.text.magnifyingglass",
    "arrow.uturn.backward",
    "arrow.up.arrow.down",
    "keyboard",
    "wrench.and.screwdriver",
    "lightbulb.fill",
    "magnifyingglass",
    "questionmark.circle",
};

bool drawsSomething(const QIcon& icon) {
    const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}
} // namespace

TEST(SymbolIconsTest, EverySymbolInUseHasAnIconUnderTheFallbackTheme) {
    installIconTheme();
    for (const QString& symbol : kSymbolsInUse) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(knownSymbolNames().contains(symbol));
        const QIcon icon = symbolIcon(symbol);
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(drawsSomething(icon)); // an SVG icon without the SVG plugin would be blank
    }
    // And no table row names a theme icon that no theme has.
    for (const QString& symbol : knownSymbolNames()) {
        bool found = false;
        for (const QString& name : symbolThemeNames(symbol))
            found = found || QIcon::hasThemeIcon(name);
        EXPECT_TRUE(found) << symbol.toStdString();
    }
}

TEST(SymbolIconsTest, AnUnknownSymbolGivesANullIcon) {
    installIconTheme();
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
    EXPECT_TRUE(symbolThemeNames("no.such.symbol").isEmpty());
}

TEST(SymbolIconsTest, FetchAndPullLookDifferent) {
    installIconTheme();
    for (const int extent : {16, 22}) {
        const QImage fetch = symbolIcon("arrow.down.circle").pixmap(extent, extent).toImage();
        const QImage pull = symbolIcon("arrow.down.to.line").pixmap(extent, extent).toImage();
        int differing = 0;
        for (int y = 0; y < extent; ++y)
            for (int x = 0; x < extent; ++x)
                differing += qAlpha(fetch.pixel(x, y)) / 64 != qAlpha(pull.pixel(x, y)) / 64;
        // A quarter of the square at least: the themes' two arrows differ in about a fifth.
        EXPECT_GT(differing, extent * extent / 4) << extent;
    }
}

// The distinct colours (in coarse steps) of the image's visible pixels.
int visibleColours(const QImage& image) {
    QSet<int> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() >= 128)
                colours.insert(pixel.red() / 64 * 16 + pixel.green() / 64 * 4 + pixel.blue() / 64);
        }
    return colours.size();
}

TEST(SymbolIconsTest, TintingColoursASymbolButNeverFlattensAPicture) {
    installIconTheme();
    const QImage checkmark = tintedSymbolIcon("checkmark", Qt::red).pixmap(22, 22).toImage();
    EXPECT_EQ(visibleColours(checkmark), 1);
    bool red = false;
    for (int y = 0; y < checkmark.height(); ++y)
        for (int x = 0; x < checkmark.width(); ++x)
            red =
                red || (checkmark.pixelColor(x, y).alpha() >= 128 && checkmark.pixelColor(x, y).red() > 200);
    EXPECT_TRUE(red);
    for (const QString& symbol : knownSymbolNames()) {
        SCOPED_TRACE(symbol.toStdString());
        if (visibleColours(symbolIcon(symbol).pixmap(22, 22).toImage()) > 2)
            EXPECT_GT(visibleColours(tintedSymbolIcon(symbol, Qt::red).pixmap(22, 22).toImage()), 2);
    }
}
