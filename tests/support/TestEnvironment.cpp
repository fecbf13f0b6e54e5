/*
 * Replaces what git and Qt would otherwise take from the user's machine with fixed values. One
 * temporary directory holds the git configuration, the home folder and the settings.
 * prepareProcess fills the environment that git children inherit, and prepareApplication points
 * QSettings into the same directory.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QTemporaryDir& scratch() {
    // Created on first use and removed when the program's static objects are destroyed.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pindrel-tests-XXXXXX"));
    return dir;
}
} // namespace

namespace TestEnvironment {

void prepareProcess() {
    const QString root = scratch().path();
    const QString globalConfig = root + QStringLiteral("/gitconfig");
    // Opening for writing creates the file empty, so git finds a global configuration without
    // settings.
    QFile(globalConfig).open(QIODevice::WriteOnly);
    qputenv("GIT_CONFIG_GLOBAL", globalConfig.toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_AUTHOR_NAME", "Test Author");
    qputenv("GIT_AUTHOR_EMAIL", "author@example.com");
    qputenv("GIT_COMMITTER_NAME", "Test Committer");
    qputenv("GIT_COMMITTER_EMAIL", "committer@example.com");
    qputenv("GIT_AUTHOR_DATE", "2024-03-15T12:00:00Z");
    qputenv("GIT_COMMITTER_DATE", "2024-03-15T12:00:00Z");
    qputenv("TZ", "UTC");
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/xdg-config")).toUtf8());
    // If inherited, these would override the repository git finds from its working directory.
    qunsetenv("GIT_DIR");
    qunsetenv("GIT_WORK_TREE");
    qunsetenv("GIT_INDEX_FILE");
}

void prepareApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("PindrelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("PindrelTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       scratch().path() + QStringLiteral("/settings"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString scratchRoot() {
    return scratch().path();
}

} // namespace TestEnvironment
