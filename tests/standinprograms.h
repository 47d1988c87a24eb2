#pragma once

// Stand-in programs for tests of what the menu starts by name (the desktop's opener): a folder
// that holds them is put first on PATH for as long as it lives, in front of the rest of PATH or
// alone, so that none of the machine's programs of those names is found.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

class StandInPrograms {
public:
    enum class Rest { Kept, Dropped };

    explicit StandInPrograms(Rest rest = Rest::Kept)
        : m_saved(qgetenv("PATH")) {
        const QByteArray folder = QFile::encodeName(m_dir.path());
        qputenv("PATH", rest == Rest::Kept ? folder + ':' + m_saved : folder);
    }
    ~StandInPrograms() { qputenv("PATH", m_saved); }
    StandInPrograms(const StandInPrograms&) = delete;
    StandInPrograms& operator=(const StandInPrograms&) = delete;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A program of that name: a shell script of these lines, with the execute permission.
    void add(const QString& name, const QByteArray& script) const {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray text = "#!/bin/sh\n" + script;
        QCOMPARE(file.write(text), text.size());
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};
