// tavelin-unpack, the unpacker that a stick carries for its packed files, as autorun.sh runs it:
// a real process, fed through a pipe, its input made by the zstd command.
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 60000;

QByteArray compressed(const QByteArray& data) {
    QProcess zstd;
    zstd.start(QStringLiteral("zstd"),
               {QStringLiteral("-q"), QStringLiteral("-19"), QStringLiteral("-c")});
    if (!zstd.waitForStarted(kTimeoutMs))
        return {};
    zstd.write(data);
    zstd.closeWriteChannel();
    if (!zstd.waitForFinished(kTimeoutMs) || zstd.exitCode() != 0)
        return {};
    return zstd.readAllStandardOutput();
}

// Megabytes that compress as a program does, some three to one: far more than one read of the
// unpacker's and one buffer of its output.
QByteArray programLike(qsizetype size) {
    QByteArray data;
    data.reserve(size);
    QRandomGenerator random(27);
    while (data.size() < size) {
        const quint32 word = random.generate();
        data.append(word % 3 == 0 ? QByteArray::number(word) : QByteArray("\x48\x89\xe5\x00", 4));
    }
    data.resize(size);
    return data;
}

} // namespace

class TestUnpack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void unpacksWholeFramesOnly_data();
    void unpacksWholeFramesOnly();
};

void TestUnpack::initTestCase() {
    if (compressed("x").isEmpty())
        QFAIL("the zstd command is missing (Debian: apt-get install zstd)");
}

void TestUnpack::unpacksWholeFramesOnly_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("unpacks");
    QTest::addColumn<QByteArray>("output"); // what it writes, where it unpacks

    const QByteArray large = programLike(6 << 20);
    const QByteArray packed = compressed(large);
    QVERIFY(packed.size() > 1 << 20);
    const QByteArray small = compressed("manifest\n");
    QTest::newRow("one frame") << small << true << QByteArray("manifest\n");
    QTest::newRow("megabytes") << packed << true << large;
    QTest::newRow("two frames, one after the other")
        << small + compressed("tavelin\n") << true << QByteArray("manifest\ntavelin\n");
    QTest::newRow("cut short") << packed.left(packed.size() / 2) << false << QByteArray();
    QTest::newRow("last byte missing") << packed.chopped(1) << false << QByteArray();
    QTest::newRow("a frame and then another cut short")
        << small + packed.left(1000) << false << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray();
    QTest::newRow("not packed") << QByteArray("ustar\0\0tavelin", 14) << false << QByteArray();
    QTest::newRow("a frame and then other bytes")
        << small + QByteArray("not a frame") << false << QByteArray();
}

void TestUnpack::unpacksWholeFramesOnly() {
    QFETCH(QByteArray, input);
    QFETCH(bool, unpacks);
    QFETCH(QByteArray, output);
    QProcess unpacker;
    unpacker.start(QStringLiteral(TAVELIN_UNPACK), QStringList());
    QVERIFY(unpacker.waitForStarted(kTimeoutMs));
    unpacker.write(input);
    unpacker.closeWriteChannel();
    QVERIFY(unpacker.waitForFinished(kTimeoutMs));
    QCOMPARE(unpacker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(unpacker.exitCode(), unpacks ? 0 : 1);
    // What a damaged input gave before its fault lies is for tar to refuse: the status says it.
    if (unpacks)
        QVERIFY(unpacker.readAllStandardOutput() == output);
}

QTEST_GUILESS_MAIN(TestUnpack)
#include "tst_unpack.moc"
