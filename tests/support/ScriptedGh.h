#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A gh stand-in of its own for the runs FakeGh cannot play: a login that streams its output,
// waits on its standard input and notes what it read and whether it was terminated.
class ScriptedGh {
public:
    explicit ScriptedGh(const QByteArray& body)
        : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/scripted-gh-XXXXXX")) {
        QFile file(executable());
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\ndir=\"$(dirname \"$0\")\"\necho \"$*\" >> \"$dir/args.log\"\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString executable() const { return m_dir.filePath(QStringLiteral("gh")); }
    QString directory() const { return m_dir.path(); }
    QByteArray file(const QString& name) const {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList runs() const { return QString::fromUtf8(file("args.log")).split('\n', Qt::SkipEmptyParts); }

private:
    QTemporaryDir m_dir;
};
