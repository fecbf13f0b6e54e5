#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The few texts that name macOS things (Finder, Terminal, Homebrew, the keychain, ⌘ glyphs)
// in the running platform's own words. Everything else is shown exactly as written.
// QtCore only, so model errors and help content can use it as well as the windows.
namespace PlatformText {

// The platform's words for a text written for macOS; a text naming nothing macOS-specific comes
// back unchanged. Shortcuts written in glyphs inside the text ("(⌘↩)") become the native text.
// On macOS every text comes back unchanged.
QString text(const QString& macText);

// One shortcut written with macOS glyphs ("⇧⌘F") as the platform writes it ("Ctrl+Shift+F"),
// matching QKeySequence's native text. A text that is no such shortcut comes back unchanged.
QString shortcut(const QString& glyphs);

// The keys that open the help, as QKeySequence's portable text, the one a menu shows first.
// On macOS ⌘? ("Ctrl+?"). Elsewhere Ctrl+? is what a keyboard sends for Ctrl+Shift+/ on most
// layouts, and a binding of "Ctrl+?" never fires there: that, and the platform's help key F1.
QStringList helpShortcuts();

// How to install the GitHub CLI with the system's own package manager.
struct PackageInstall {
    QString label;   // "Install with APT"
    QString command; // "sudo apt install gh"
};
// For the running system.
PackageInstall ghInstall();
// For a Linux system described by the contents of its os-release file.
PackageInstall ghInstallFor(const QByteArray& osRelease);

} // namespace PlatformText
