/*
 * Rewords text written for macOS into what a Linux or Windows user expects, and finds the command
 * that installs the GitHub CLI. text() converts glyph shortcuts first and then runs through a
 * phrase table, whose Homebrew entries are filled from ghInstall(). shortcut() applies the same
 * pattern, but to a string that must be one shortcut as a whole. ghInstall() reads the system's
 * os-release file and leaves the choice to ghInstallFor(), which depends on nothing but the bytes
 * it is given.
 */
#include "platform/PlatformText.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

namespace PlatformText {
namespace {

// Modifier glyphs followed by one key, as macOS writes shortcuts.
const QRegularExpression& shortcutPattern() {
    // Group 1 takes the whole run of modifiers and group 2 exactly one key. At least one modifier
    // is required, so a lone arrow or letter in prose is never taken for a shortcut.
    static const QRegularExpression pattern(
        QStringLiteral("([⌃⌥⇧⌘]+)([A-Za-z0-9]|[↩⌫⌦⎋⇥←→↑↓]|[,.?/;'=`\\[\\]\\\\-])"));
    return pattern;
}

QString keyName(const QString& key) {
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("↩"), QStringLiteral("Return")}, {QStringLiteral("⌫"), QStringLiteral("Backspace")},
        {QStringLiteral("⌦"), QStringLiteral("Del")},    {QStringLiteral("⎋"), QStringLiteral("Esc")},
        {QStringLiteral("⇥"), QStringLiteral("Tab")},    {QStringLiteral("←"), QStringLiteral("Left")},
        {QStringLiteral("→"), QStringLiteral("Right")},  {QStringLiteral("↑"), QStringLiteral("Up")},
        {QStringLiteral("↓"), QStringLiteral("Down")},
    };
    // A glyph without an entry here is a letter, digit or punctuation mark; upper-casing turns "f"
    // into "F" and leaves "/" or "7" as it is.
    for (const auto& [glyph, name] : names)
        if (key == glyph)
            return name;
    return key.toUpper();
}

// Qt's native order on Linux and Windows: Meta, Ctrl, Alt, Shift. Command is Ctrl; Control is Meta.
QString nativeShortcut(const QString& modifiers, const QString& key) {
    // The order of these tests fixes the order of the names, whatever the order of the glyphs:
    // "⇧⌘" with "f" gives "Ctrl+Shift+F".
    QString text;
    if (modifiers.contains(QStringLiteral("⌃")))
        text += QStringLiteral("Meta+");
    if (modifiers.contains(QStringLiteral("⌘")))
        text += QStringLiteral("Ctrl+");
    if (modifiers.contains(QStringLiteral("⌥")))
        text += QStringLiteral("Alt+");
    if (modifiers.contains(QStringLiteral("⇧")))
        text += QStringLiteral("Shift+");
    return text + keyName(key);
}

QString nativeShortcuts(const QString& text) {
    QString result;
    // End of the previous match, from where plain text is still to be copied. For "(⌘↩)" the loop
    // copies "(", appends "Ctrl+Return" and sets this to 3; the final mid(3) adds ")".
    qsizetype last = 0;
    auto matches = shortcutPattern().globalMatch(text);
    while (matches.hasNext()) {
        auto match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        result += nativeShortcut(match.captured(1), match.captured(2));
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// Phrases that name macOS things, in the order they are replaced (a longer phrase before the
// shorter one it contains).
QList<std::pair<QString, QString>> phrases() {
    const PackageInstall install = ghInstall();
    // With "in Finder" ahead of "Show in Finder", the menu name would come out as "Show in the
    // file manager", and its own entry would never match.
    return {
        {QStringLiteral("Show in Finder"), QStringLiteral("Show in File Manager")},
        {QStringLiteral("in the Finder"), QStringLiteral("in the file manager")},
        {QStringLiteral("in Finder"), QStringLiteral("in the file manager")},
        {QStringLiteral("in the macOS keychain"), QStringLiteral("in its own credential store")},
        {QStringLiteral("in the Terminal"), QStringLiteral("in a terminal")},
        {QStringLiteral("in Terminal"), QStringLiteral("in a terminal")},
        {QStringLiteral("as the Terminal"), QStringLiteral("as a terminal")},
        {QStringLiteral("Install with Homebrew"), install.label},
        {QStringLiteral("brew install gh"), install.command},
        {QStringLiteral("a Mac application"), QStringLiteral("a desktop application")},
        {QStringLiteral("where macOS may not report"), QStringLiteral("where the system may not report")},
    };
}

QString osReleaseValue(const QByteArray& osRelease, const QByteArray& key) {
    for (const QByteArray& rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // The "=" belongs to the test: without it, looking for "ID" would also accept a line such
        // as "ID_LIKE=debian". The first matching line wins.
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1);
        // Only a matching pair of quotes is removed, so "rhel fedora" in double quotes loses both.
        // The size test keeps a value that is a single quote character from counting as its own
        // pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    // A missing key gives a null string, which ghInstallFor() can use as it is: it matches no
    // family and splits into no further ids.
    return {};
}

} // namespace

PackageInstall ghInstallFor(const QByteArray& osRelease) {
    struct Family {
        QStringList ids;
        PackageInstall install;
    };
    static const QList<Family> families = {
        {{"debian", "ubuntu"}, {"Install with APT", "sudo apt install gh"}},
        {{"fedora", "rhel", "centos"}, {"Install with DNF", "sudo dnf install gh"}},
        {{"arch"}, {"Install with pacman", "sudo pacman -S github-cli"}},
        {{"suse", "opensuse"}, {"Install with zypper", "sudo zypper install gh"}},
        {{"alpine"}, {"Install with apk", "sudo apk add github-cli"}},
    };
    // The system itself first, then the systems it derives from, nearest first.
    QStringList ids{osReleaseValue(osRelease, "ID")};
    ids += osReleaseValue(osRelease, "ID_LIKE").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The ids form the outer loop, so a system's own id outranks its relatives wherever they stand
    // in the table. The "-" after a known name lets "opensuse-leap" match "opensuse", while a name
    // that merely begins with the same letters does not match.
    for (const QString& id : ids)
        for (const Family& family : families)
            for (const QString& known : family.ids)
                if (id == known || id.startsWith(known + QLatin1Char('-')))
                    return family.install;
    return families.front().install; // unknown: the system this build is made on
}

PackageInstall ghInstall() {
#ifdef Q_OS_MACOS
    return {QStringLiteral("Install with Homebrew"), QStringLiteral("brew install gh")};
#else
    // Worked out on the first call and kept for the life of the process. The first file that opens
    // decides, even if it names no known system; if neither opens, the empty contents lead to the
    // fallback family.
    static const PackageInstall install = [] {
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly))
                return ghInstallFor(file.readAll());
        }
        return ghInstallFor({});
    }();
    return install;
#endif
}

QString shortcut(const QString& glyphs) {
#ifdef Q_OS_MACOS
    return glyphs;
#else
    const auto match = shortcutPattern().match(glyphs);
    // The match must span the entire string: "⌘F" is converted, but "⌘F now" comes back untouched,
    // although text() would convert the shortcut inside it.
    if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedEnd() != glyphs.size())
        return glyphs;
    return nativeShortcut(match.captured(1), match.captured(2));
#endif
}

QStringList helpShortcuts() {
#ifdef Q_OS_MACOS
    return {QStringLiteral("Ctrl+?")};
#else
    return {QStringLiteral("Ctrl+Shift+/"), QStringLiteral("F1")};
#endif
}

QString text(const QString& macText) {
#ifdef Q_OS_MACOS
    return macText;
#else
    // The phrases are then replaced one after another in the same string, so a later entry also
    // sees what an earlier one has put in.
    QString result = nativeShortcuts(macText);
    for (const auto& [mac, native] : phrases())
        result.replace(mac, native);
    return result;
#endif
}

} // namespace PlatformText
