#pragma once

#include "support/Await.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds git where it opens one file of the work tree, with no timing: a FIFO in the file's
// place keeps every reader waiting in its open until release(). git log opens .mailmap once it
// has read the refs and before it prints anything; ls-files and status open .gitignore.
class HeldRead {
public:
    HeldRead(const QString& workTree, const QString& name)
        : m_path(QFile::encodeName(workTree + u'/' + name)) {
        m_isMade = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~HeldRead() { release(); }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    bool isMade() const { return m_isMade; }
    // Waits (bounded) until a reader waits at the file, and keeps it there (the FIFO's silent
    // writer lets its open return, and its read waits). Only for a reader that reads the file,
    // as git log reads .mailmap; one that first looks at the size (.gitignore) goes on.
    bool waitUntilHeld() {
        return waitUntil([this] {
            m_writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK); // fails while nobody reads
            return m_writer >= 0;
        });
    }
    // A held reader reads an empty file and goes on; later ones find no file.
    void release() {
        if (!m_isMade)
            return;
        m_isMade = false;
        if (m_writer < 0)
            m_writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        ::unlink(m_path.constData());
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
    }

private:
    QByteArray m_path;
    bool m_isMade = false;
    int m_writer = -1;
};
