#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>

// The desktop around the program: the browser and the file manager. Nothing here waits for an
// answer; a failure is silent, as the desktop shows its own.
namespace Workspace {

// Opens a web page or a mail address in the user's browser or mail program; every other address
// (a local file, a script, another program's scheme) is refused. The one way the program opens a
// link, whoever wrote it. Returns whether the address was handed to the desktop.
bool openUrl(const QUrl& url);

// Paths are LosslessText: a name that is not UTF-8 reaches the desktop as its own bytes.

// Opens a folder in the file manager.
void openFolder(const QString& path);

// Shows the files in the file manager with them selected, in one request to the desktop's file
// manager (org.freedesktop.FileManager1.ShowItems). Where no file manager answers that, the
// folders holding the files are opened instead, each once.
void revealFiles(const QStringList& absolutePaths, QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace Workspace
