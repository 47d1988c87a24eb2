#pragma once

// Files that tests write for the program to find: installers, scripts, menus, anything. The test
// fails where a file could not be written whole.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

enum class FileMode { Plain, Executable };

// Writes `bytes` to `path`, making its folder first where there is none. The owner alone may read
// and write it, and run it when it is Executable: the permissions are the same whatever the
// test's umask, and a file written again loses an execute permission that it had.
inline void writeFile(const QString& path, const QByteArray& bytes,
                      FileMode mode = FileMode::Plain) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly),
             qPrintable(path + QLatin1String(": ") + file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (mode == FileMode::Executable)
        permissions |= QFileDevice::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}
