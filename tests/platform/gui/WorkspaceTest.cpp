/*
 * Tests how Workspace hands URLs, folders and files to the desktop without starting any real
 * program. QDesktopServices handlers send opened URLs to a recorder, and a fake file manager on a
 * private D-Bus daemon receives reveal requests. The fixture installs the handlers before each
 * test and removes them afterwards; a test that needs the bus starts it itself and is skipped when
 * that fails.
 */
#include "platform/gui/Workspace.h"

#include "platform/LosslessText.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Stands in for the browser and the file manager's folder window.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, the string "open" given to setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
public slots:
    // Q_SCRIPTABLE matters here: the object is registered with ExportScriptableSlots, which
    // exports only slots marked this way.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        // Adds one entry per call, so the list's size is the number of requests.
        shown << uris;
    }
};

class WorkspaceTest : public ::testing::Test {
protected:
    // Includes schemes that openUrl must refuse, so that a URL let through by mistake shows up in
    // the recorder.
    static constexpr const char* kSchemes[] = {"file", "https", "http", "mailto", "javascript", "ftp"};
    void SetUp() override {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        // The connection is dropped before its daemon is stopped. The name must match the one used
        // in startPrivateBus().
        QDBusConnection::disconnectFromBus("workspace-test");
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }
    // A bus of the test's own, so that no real file manager is started.
    std::optional<QDBusConnection> startPrivateBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty() || !config.isValid())
            return std::nullopt;
        QFile file(config.filePath("bus.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        // The socket lives in the temporary directory, and the policy lets any client own any
        // name, which the fake file manager needs to register its service.
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=" + config.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();
        // With --nofork the daemon stays the direct child of this QProcess, so terminate() in
        // TearDown reaches it. --print-address makes it write its address to standard output, read
        // below.
        bus.start(daemon, {"--config-file=" + file.fileName(), "--nofork", "--print-address"});
        // Waits for a complete line, because a partly written address could not be connected to.
        if (!bus.waitForStarted(5000) || !waitUntil([&] { return bus.canReadLine(); }, 5000))
            return std::nullopt;
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        QDBusConnection connection = QDBusConnection::connectToBus(address, "workspace-test");
        if (!connection.isConnected())
            return std::nullopt;
        return connection;
    }

    UrlRecorder recorder;
    // Declared before the bus, so it is destroyed after it and the daemon's directory outlives the
    // process.
    QTemporaryDir config;
    QProcess bus;
};
} // namespace

TEST_F(WorkspaceTest, WebPagesAndFoldersGoToTheDesktop) {
    Workspace::openUrl(QUrl("https://github.com/login/device"));
    Workspace::openFolder("/work/tree with space");
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl("https://github.com/login/device"),
                                            QUrl::fromLocalFile("/work/tree with space")}));
}

TEST_F(WorkspaceTest, OnlyWebAndMailAddressesAreOpenedAsLinks) {
    EXPECT_TRUE(Workspace::openUrl(QUrl("http://example.com/a")));
    EXPECT_TRUE(Workspace::openUrl(QUrl("mailto:me@example.com")));
    // The last entry has no scheme at all and must be refused like the others.
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "/relative"})
        EXPECT_FALSE(Workspace::openUrl(QUrl(refused))) << refused;
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl("http://example.com/a"), QUrl("mailto:me@example.com")}));
}

TEST_F(WorkspaceTest, FilesAreRevealedInOneRequestToTheFileManager) {
    auto connection = startPrivateBus();
    if (!connection)
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeFileManager fileManager;
    ASSERT_TRUE(connection->registerObject("/org/freedesktop/FileManager1", &fileManager,
                                           QDBusConnection::ExportScriptableSlots));
    // The name is claimed after the object is registered, so whoever finds the service also finds
    // the object.
    ASSERT_TRUE(connection->registerService("org.freedesktop.FileManager1"));

    // The file named with the byte 0xff is revealed by that byte, not by U+FFFD.
    const QString notUtf8 = LosslessText::decode("/r/\xff.txt");
    Workspace::revealFiles({"/r/src/main.c", "/r/docs/read me.md", notUtf8}, *connection);

    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.first(),
              (QStringList{"file:///r/src/main.c", "file:///r/docs/read%20me.md", "file:///r/%FF.txt"}));
    // Leaves time for a second request to arrive; without the wait, one call per file could still
    // pass the count below.
    spinFor(100);
    EXPECT_EQ(fileManager.shown.size(), 1);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(WorkspaceTest, WithoutAFileManagerTheContainingFoldersOpenOnceEach) {
    // Four files in three folders: a.c and b.c share /r/src, which must open once, at the place of
    // its first file.
    const QStringList files{"/r/src/a.c", "/r/src/b.c", "/r/docs/c.md", LosslessText::decode("/r/\xff/d.md")};
    const QList<QByteArray> folders{"file:///r/src", "file:///r/docs", "file:///r/%FF"};
    auto opened = [&] {
        // Encoded bytes are compared so that the folder named with the byte 0xff must appear as
        // %FF.
        QList<QByteArray> urls;
        for (const QUrl& url : recorder.opened)
            urls << url.toEncoded();
        return urls;
    };

    // No bus at all.
    Workspace::revealFiles(files, QDBusConnection("not-connected"));
    // Checked without spinning the event loop: with no connection the folders must be open when
    // revealFiles returns.
    EXPECT_EQ(opened(), folders);

    // A bus on which nobody provides the file-manager service.
    recorder.opened.clear();
    auto connection = startPrivateBus();
    if (!connection)
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    Workspace::revealFiles(files, *connection);
    // Here the folders may open only after the bus has answered that the service is missing, so
    // the loop has to run.
    ASSERT_TRUE(waitUntil([&] { return !recorder.opened.isEmpty(); }));
    EXPECT_EQ(opened(), folders);
}

#include "WorkspaceTest.moc"
