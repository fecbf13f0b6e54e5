#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// The program names its images by system symbol ("doc.text", "arrow.triangle.pull"); this maps
// each one to icons of the freedesktop theme (Breeze names where the standard has none).

// The icon for a symbol name: the first of its theme names the current or fallback theme has.
// A symbol without an entry gives a null icon.
QIcon symbolIcon(const QString& symbolName);

// The symbol's icon drawn in one colour (its shape kept), for symbols the design colours:
// warnings in orange, success in green. A theme icon that is a many-coloured picture comes back
// as it is, since a tint would hide its inner marks.
QIcon tintedSymbolIcon(const QString& symbolName, const QColor& color);

// The theme names tried for a symbol, in order (empty for an unknown symbol).
QStringList symbolThemeNames(const QString& symbolName);

// Every symbol name the program uses.
QStringList knownSymbolNames();

// Sets Breeze as the fallback theme (Breeze Dark under a dark palette), so that no button is
// blank outside a desktop session that provides a theme of its own. Call once after the
// application object exists.
void installIconTheme();
