/*
 * Hands links, folders and files to the desktop. Links pass the WebLink check first, folders go
 * out as encoded file URLs, and files are shown through a D-Bus call whose failure leads back to
 * opening their folders.
 */
#include "platform/gui/Workspace.h"

#include "platform/LosslessText.h"
#include "platform/WebLink.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace Workspace {
namespace {
// Opens each parent folder once, in order of first appearance: /a/x, /b/y and /a/z open /a and
// then /b.
void openContainingFolders(const QStringList& paths) {
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        openFolder(folder);
}
} // namespace

bool openUrl(const QUrl& url) {
    if (!WebLink::isOpenable(url))
        return false;
    // The desktop's result is dropped: true means only that the address passed the check.
    QDesktopServices::openUrl(url);
    return true;
}

void openFolder(const QString& path) {
    // From the path's bytes: QUrl::fromLocalFile would write a name that is not UTF-8 as U+FFFD.
    QDesktopServices::openUrl(QUrl::fromEncoded(LosslessText::fileUrl(path)));
}

void revealFiles(const QStringList& absolutePaths, QDBusConnection bus) {
    if (absolutePaths.isEmpty())
        return;
    if (!bus.isConnected()) {
        openContainingFolders(absolutePaths);
        return;
    }
    QStringList uris;
    for (const QString& path : absolutePaths)
        uris << QString::fromLatin1(LosslessText::fileUrl(path));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString(); // no startup notification id
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The lambda keeps its own copy of the paths, as this function returns before the answer
    // arrives. The watcher belongs to the application, so it does not depend on the window that
    // asked.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolutePaths](QDBusPendingCallWatcher* finished) {
                         // A missing service, an unknown method and a timeout all arrive here as
                         // errors.
                         if (finished->isError())
                             openContainingFolders(absolutePaths);
                         finished->deleteLater();
                     });
}

} // namespace Workspace
