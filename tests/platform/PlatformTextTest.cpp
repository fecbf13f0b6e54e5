/*
 * Checks how PlatformText rewords interface text written for macOS, how it turns shortcut glyphs
 * into key names, and which install command for the GitHub CLI it picks from the contents of an
 * os-release file. The first two are tested only off macOS. The install choice also feeds the
 * rewording, where it takes the place of the Homebrew command and label.
 */
#include "platform/PlatformText.h"

#include "support/GTestQt.h"

#include <gtest/gtest.h>
#include <utility>

using PlatformText::ghInstall;
using PlatformText::ghInstallFor;

#ifndef Q_OS_MACOS
TEST(PlatformTextTest, EveryMacWordedTextReadsInThePlatformsWords) {
    // The command depends on the machine the test runs on, so the expected texts take it and the
    // label from ghInstall instead of naming one.
    const QString install = ghInstall().command;
    // Capitals and articles matter: Show in Finder gives File Manager as a title, while in Finder
    // and in the Finder within a sentence both give the file manager in lower case. Shortcuts
    // inside a text are replaced too, so (⌘,) gives (Ctrl+,), yet a lone arrow without a modifier
    // stays.
    const QList<std::pair<QString, QString>> cases = {
        {"Show in Finder", "Show in File Manager"},
        {"Open the repository folder in Finder", "Open the repository folder in the file manager"},
        {"The GitHub CLI (gh) wasn’t found. Install it with “brew install gh”, then run “gh auth login” in "
         "Terminal.",
         "The GitHub CLI (gh) wasn’t found. Install it with “" + install +
             "”, then run “gh auth login” in a terminal."},
        {"You’ll be given a one-time code to enter on GitHub in your browser. Your credentials are stored by "
         "the GitHub CLI in the macOS keychain.",
         "You’ll be given a one-time code to enter on GitHub in your browser. Your credentials are stored by "
         "the GitHub CLI in its own credential store."},
        {"Used for pull requests and for pushing and pulling over HTTPS. Credentials are managed by the "
         "GitHub "
         "CLI and shared with gh in Terminal.",
         "Used for pull requests and for pushing and pulling over HTTPS. Credentials are managed by the "
         "GitHub "
         "CLI and shared with gh in a terminal."},
        {"Install with Homebrew", ghInstall().label},
        {"brew install gh", install},
        {"This also signs out the GitHub CLI in Terminal.",
         "This also signs out the GitHub CLI in a terminal."},
        {"Commit staged changes (⌘↩)", "Commit staged changes (Ctrl+Return)"},
        // Help prose is written by hand; the same phrases carry over.
        {"Pindrel is a Mac application; it runs the same `git` as the Terminal.",
         "Pindrel is a desktop application; it runs the same `git` as a terminal."},
        {"Show in Finder (opens the repository's folder in the Finder)",
         "Show in File Manager (opens the repository's folder in the file manager)"},
        {"open Settings → Accounts (⌘,) or press ⇧⌘B",
         "open Settings → Accounts (Ctrl+,) or press Ctrl+Shift+B"},
        {"on a network drive, where macOS may not report file changes.",
         "on a network drive, where the system may not report file changes."},
        // Texts that name nothing macOS-specific stay exactly as written, arrows included.
        {"↓ in the subtitle shows how many commits the branch is behind",
         "↓ in the subtitle shows how many commits the branch is behind"},
        {"Fetching…", "Fetching…"},
        {"", ""},
    };
    for (const auto& [mac, expected] : cases)
        EXPECT_EQ(PlatformText::text(mac), expected) << mac.toStdString();
}

TEST(PlatformTextTest, ShortcutsUseTheNativeModifierNamesAndOrder) {
    // ⌘ becomes Ctrl, ⌃ Meta, ⌥ Alt and ⇧ Shift, and the names come out in the order Meta, Ctrl,
    // Alt, Shift whatever the order of the glyphs: ⇧⌘F gives Ctrl+Shift+F. A letter key is
    // upper-cased. A shortcut needs a modifier and exactly one key; ⌘ alone has no key and ⌘OO has
    // two, so both come back unchanged.
    const QList<std::pair<QString, QString>> cases = {
        {"⌘O", "Ctrl+O"},
        {"⌘R", "Ctrl+R"},
        {"⇧⌘F", "Ctrl+Shift+F"},
        {"⇧⌘P", "Ctrl+Shift+P"},
        {"⇧⌘U", "Ctrl+Shift+U"},
        {"⇧⌘B", "Ctrl+Shift+B"},
        {"⇧⌘S", "Ctrl+Shift+S"},
        {"⌘↩", "Ctrl+Return"},
        {"⌘,", "Ctrl+,"},
        {"⌘?", "Ctrl+?"},
        {"⌃⌥⇧⌘x", "Meta+Ctrl+Alt+Shift+X"},
        {"⌥⌫", "Alt+Backspace"},
        {"⌘⎋", "Ctrl+Esc"},
        {"⌘←", "Ctrl+Left"},
        // Not a shortcut: unchanged.
        {"Return", "Return"},
        {"⌘", "⌘"},
        {"⌘OO", "⌘OO"},
    };
    for (const auto& [glyphs, expected] : cases)
        EXPECT_EQ(PlatformText::shortcut(glyphs), expected) << glyphs.toStdString();
}
#endif

TEST(PlatformTextTest, TheGitHubCliIsInstalledWithTheDistributionsPackageManager) {
    // The file's contents are passed in, so several distributions can be checked on one machine.
    // Values may be quoted or bare, and ID_LIKE may list several names. The package is called
    // github-cli for pacman and apk, and gh for the others. An unknown ID or an empty file falls
    // back to apt.
    const QList<std::pair<QByteArray, QString>> cases = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n",
         "sudo apt install gh"},
        {"NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\n", "sudo apt install gh"},
        {"ID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", "sudo apt install gh"},
        {"ID=fedora\n", "sudo dnf install gh"},
        {"ID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n", "sudo dnf install gh"},
        {"ID=arch\n", "sudo pacman -S github-cli"},
        {"ID=manjaro\nID_LIKE=arch\n", "sudo pacman -S github-cli"},
        {"ID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n", "sudo zypper install gh"},
        {"ID=alpine\n", "sudo apk add github-cli"},
        {"ID=something-else\n", "sudo apt install gh"},
        {"", "sudo apt install gh"},
    };
    for (const auto& [osRelease, command] : cases)
        EXPECT_EQ(ghInstallFor(osRelease).command, command) << osRelease.toStdString();
    // The label must name the same package manager as the command chosen for that ID.
    EXPECT_EQ(ghInstallFor("ID=debian\n").label, "Install with APT");
    EXPECT_EQ(ghInstallFor("ID=fedora\n").label, "Install with DNF");
}
