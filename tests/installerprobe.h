#pragma once

// A stand-in installer for launch tests: a shell script that writes, for every run, a record
// of the folder it ran in, the value of TAVELIN_PROBE_TAG in its environment, the name it was
// started by ($0) and its arguments, one a line. Each run writes a file of its own and renames it
// into place when it is complete, so a test waits for records with QTRY_* and never reads half of
// one.

#include "tests/writefile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTest>

struct ProbeRun {
    QString folder;
    QByteArray folderBytes; // the folder's name as the file system gave it
    QString tag;
    QByteArray tagBytes; // TAVELIN_PROBE_TAG's value as the environment held it
    QString program;
    QStringList arguments;
};

class InstallerProbe {
public:
    explicit InstallerProbe(const QString& recordsFolder)
        : m_records(recordsFolder) {
        QDir().mkpath(m_records);
    }

    // Writes the script to path; `executable` decides whether it gets the execute permission,
    // and `hashBang` is its first line, line end and all.
    void install(const QString& path, bool executable = true,
                 const QByteArray& hashBang = "#!/bin/sh\n") const {
        const QByteArray records = QFile::encodeName(m_records);
        const QByteArray script =
            hashBang + "part='" + records +
            "/.part.'$$\n"
            "{\n"
            "    pwd -P\n"
            "    printf '%s\\n' \"${TAVELIN_PROBE_TAG-}\"\n"
            "    printf '%s\\n' \"$0\"\n"
            "    for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n"
            "} > \"$part\"\n"
            "mv \"$part\" '" +
            records + "/run.'$$\n";
        writeFile(path, script, executable ? FileMode::Executable : FileMode::Plain);
    }

    QList<ProbeRun> runs() const {
        QList<ProbeRun> runs;
        const QDir dir(m_records);
        for (const QString& name : dir.entryList({QStringLiteral("run.*")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray record = file.readAll();
            QStringList lines = QString::fromUtf8(record).split(QLatin1Char('\n'));
            lines.removeLast(); // the last line ends with a line end too
            if (lines.size() < 3)
                continue;
            ProbeRun run;
            const QByteArrayList recordLines = record.split('\n');
            run.folderBytes = recordLines.at(0);
            run.tagBytes = recordLines.at(1);
            run.folder = lines.takeFirst();
            run.tag = lines.takeFirst();
            run.program = lines.takeFirst();
            run.arguments = lines;
            runs << run;
        }
        return runs;
    }

    int runCount() const { return int(runs().size()); }

private:
    QString m_records;
};
