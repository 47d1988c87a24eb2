#include "services/process.h"
#include "tests/installerprobe.h"
#include "tests/menufolder.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kOnPath = QStringLiteral("tavelin-probe-on-path");

void makeExecutable(const QString& path, const QByteArray& content = "#!/bin/sh\n") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner));
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void splitCommandLine_data();
    void splitCommandLine();
    void findProgram_data();
    void findProgram();
    void startsDetachedWithArguments();
    void startFailure_data();
    void startFailure();

private:
    // A folder of its own put in front of PATH for the whole test.
    QTemporaryDir m_pathDir;
    QByteArray m_oldPath;
};

void TestProcess::initTestCase() {
    QVERIFY(m_pathDir.isValid());
    makeExecutable(m_pathDir.filePath(kOnPath));
    makeExecutable(m_pathDir.filePath(QStringLiteral("both")));
    QFile notExecutable(m_pathDir.filePath(QStringLiteral("tavelin-probe-not-executable")));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    m_oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_pathDir.path()) + ':' + m_oldPath);
}

void TestProcess::cleanupTestCase() {
    qputenv("PATH", m_oldPath);
}

void TestProcess::splitCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("program alone") << "setup"
                                   << "setup" << QStringList();
    QTest::newRow("arguments") << "./setup.sh -q --dir x"
                               << "./setup.sh" << QStringList{"-q", "--dir", "x"};
    QTest::newRow("blanks and tabs around and between") << "  ./setup.sh \t -q   x  "
                                                        << "./setup.sh" << QStringList{"-q", "x"};
    QTest::newRow("double quotes group") << "./setup.sh \"My Programs\" -q"
                                         << "./setup.sh" << QStringList{"My Programs", "-q"};
    QTest::newRow("quoted program") << "\"./my setup.sh\" -q"
                                    << "./my setup.sh" << QStringList{"-q"};
    QTest::newRow("quotes inside a word") << "a x\"y z\"w"
                                          << "a" << QStringList{"xy zw"};
    QTest::newRow("empty quotes give no argument") << "a \"\" b"
                                                   << "a" << QStringList{"b"};
    QTest::newRow("three quotes give a quote") << "a \"\"\""
                                               << "a" << QStringList{"\""};
    QTest::newRow("shell characters are plain words")
        << "run ; rm * | tee $(x) && `y` > z ~"
        << "run" << QStringList{";", "rm", "*", "|", "tee", "$(x)", "&&", "`y`", ">", "z", "~"};
    QTest::newRow("empty") << ""
                           << "" << QStringList();
    QTest::newRow("blanks only") << " \t "
                                 << "" << QStringList();
}

void TestProcess::splitCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const services::Command command = services::splitCommandLine(commandLine);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
}

void TestProcess::findProgram_data() {
    // "{menu}" stands for the menu's folder and "{path}" for the folder put on PATH.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("found");

    QTest::newRow("relative path") << "./setup.sh"
                                   << "{menu}/setup.sh";
    QTest::newRow("relative path into a sub folder") << "bin/tavelin-installer"
                                                     << "{menu}/bin/tavelin-installer";
    QTest::newRow("absolute path") << "{menu}/bin/tavelin-installer"
                                   << "{menu}/bin/tavelin-installer";
    QTest::newRow("bare name beside the menu") << "setup.sh"
                                               << "{menu}/setup.sh";
    QTest::newRow("bare name beside the menu, also on PATH") << "both"
                                                             << "{menu}/both";
    QTest::newRow("bare name on PATH") << kOnPath << "{path}/" + kOnPath;
    QTest::newRow("bare name of a folder beside the menu") << "folder"
                                                           << "";
    QTest::newRow("bare name on PATH without execute permission") << "tavelin-probe-not-executable"
                                                                  << "";
    QTest::newRow("bare name nowhere") << "tavelin-probe-nowhere"
                                       << "";
    QTest::newRow("relative path to nothing") << "./nothing.sh"
                                              << "";
    QTest::newRow("absolute path to nothing") << "{menu}/nothing.sh"
                                              << "";
    QTest::newRow("bare name only in a sub folder") << "tavelin-installer"
                                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestProcess::findProgram() {
    QFETCH(QString, program);
    QFETCH(QString, found);

    MenuFolder folder;
    makeExecutable(folder.path("setup.sh"));
    makeExecutable(folder.path("both"));
    QVERIFY(QDir().mkpath(folder.path("bin")));
    QVERIFY(QDir().mkpath(folder.path("folder")));
    makeExecutable(folder.path("bin/tavelin-installer"));

    const QString menu = QDir::currentPath();
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("{menu}"), menu)
            .replace(QLatin1String("{path}"), m_pathDir.path());
    };
    QCOMPARE(services::findProgram(expand(program), menu), expand(found));
}

void TestProcess::startsDetachedWithArguments() {
    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("probe.sh"));
    qputenv("TAVELIN_PROBE_TAG", "from the menu's environment");

    const services::Outcome<qint64> start =
        services::startCommandLine(QStringLiteral("./probe.sh one \"two words\"  three"));
    qunsetenv("TAVELIN_PROBE_TAG");

    QVERIFY2(start.ok(), qPrintable(start.reason()));
    QVERIFY(start.value() > 0);
    QVERIFY(start.reason().isEmpty());
    QTRY_COMPARE(probe.runCount(), 1);
    const ProbeRun run = probe.runs().constFirst();
    QCOMPARE(run.folder, QFileInfo(QDir::currentPath()).canonicalFilePath());
    QCOMPARE(run.tag, QStringLiteral("from the menu's environment"));
    QCOMPARE(run.arguments, (QStringList{"one", "two words", "three"}));
}

void TestProcess::startFailure_data() {
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("missing relative path") << "./nothing.sh -q";
    QTest::newRow("missing bare name") << "tavelin-probe-nowhere";
    QTest::newRow("no execute permission") << "./not-executable.sh";
    QTest::newRow("bare name without execute permission") << "not-executable.sh";
    QTest::newRow("folder") << "./folder";
    QTest::newRow("text without #! line") << "./no-interpreter";
}

void TestProcess::startFailure() {
    QFETCH(QString, commandLine);

    MenuFolder folder;
    const InstallerProbe probe(folder.path("records"));
    probe.install(folder.path("not-executable.sh"), false);
    QVERIFY(QDir().mkpath(folder.path("folder")));
    makeExecutable(folder.path("no-interpreter"), "echo started > started.txt\n");

    const services::Outcome<qint64> start = services::startCommandLine(commandLine);
    QVERIFY(!start.ok());
    QVERIFY(!start.reason().isEmpty());
    // Nothing ran: no shell took the text file over, and no script wrote a record.
    QVERIFY(!QFile::exists(folder.path("started.txt")));
    QCOMPARE(probe.runCount(), 0);
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
