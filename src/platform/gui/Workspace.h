#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>

// The desktop around the program: the browser and the file manager. Nothing here waits for an
// answer; a failure is silent, as the desktop shows its own.
namespace Workspace {

// Opens a web page in the user's browser.
void openUrl(const QUrl& url);

// Opens a folder in the file manager.
void openFolder(const QString& path);

// Shows the files in the file manager with them selected, in one request to the desktop's file
// manager (org.freedesktop.FileManager1.ShowItems). Where no file manager answers that, the
// folders holding the files are opened instead, each once.
void revealFiles(const QStringList& absolutePaths, QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace Workspace
