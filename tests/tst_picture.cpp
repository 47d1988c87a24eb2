#include "bench/fulldecode.h"
#include "forms/imageview.h"
#include "load/loader.h"
#include "pictures/jpegscaled.h"
#include "pictures/picture.h"
#include "pictures/picturecache.h"
#include "pictures/picturefile.h"
#include "tests/menufolder.h"
#include "tests/picturebytes.h"
#include "window/form1.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <array>

// Pictures are decoded once, straight to the largest size at which they are shown, upright, in
// parallel ahead of the loader, and refused from their header when they declare more pixels
// than any photo holds.

namespace {

const pictures::PictureSizes kPreview{{513, 393}, {}};
const QColor kRed(220, 20, 20);
const QColor kGreen(20, 200, 40);
const QColor kBlue(30, 40, 220);
const QColor kYellow(240, 230, 20);

QByteArray bigEndian16(int value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A picture in four quadrants: red top left, green top right, blue bottom left, yellow bottom
// right, so that any turn or mirror shows.
QImage quadrants(QSize size, int alpha = 255) {
    QImage image(size, alpha == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int w = size.width(), h = size.height();
    const auto paint = [&](int x, int y, int width, int height, QColor colour) {
        colour.setAlpha(alpha);
        painter.fillRect(x, y, width, height, colour);
    };
    paint(0, 0, w / 2, h / 2, kRed);
    paint(w / 2, 0, w - w / 2, h / 2, kGreen);
    paint(0, h / 2, w / 2, h - h / 2, kBlue);
    paint(w / 2, h / 2, w - w / 2, h - h / 2, kYellow);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// A JPEG with an EXIF orientation tag (1 to 8), which Qt cannot write itself: an APP1 segment
// holding a TIFF header and one IFD of one entry goes right after the start-of-image marker.
QByteArray withExifOrientation(QByteArray jpeg, int orientation) {
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A", 4) + bigEndian32(8); // big-endian TIFF, first IFD at 8
    exif += bigEndian16(1);                             // one entry:
    exif += bigEndian16(0x0112) + bigEndian16(3) + bigEndian32(1); // orientation, a short
    exif += bigEndian16(orientation) + bigEndian16(0);
    exif += bigEndian32(0); // no further IFD
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + bigEndian16(int(exif.size()) + 2) + exif);
    return jpeg;
}

QByteArray jpegSegment(quint8 marker, const QByteArray& body) {
    return QByteArray(1, '\xFF') + char(marker) + bigEndian16(int(body.size()) + 2) + body;
}

// A grey baseline JPEG of any size, made in no time: each 8 x 8 block is flat (a DC difference
// of 0, then end of block), and with Huffman tables of a single one-bit code each, every block
// is two zero bits. Cut short, only its header is there: a JPEG that merely declares a size.
QByteArray flatJpeg(int width, int height, bool complete = true) {
    QByteArray out("\xFF\xD8", 2);
    out += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    out += jpegSegment(0xC0, QByteArray(1, 8) + bigEndian16(height) + bigEndian16(width) +
                                 QByteArray("\x01\x01\x11\x00", 4));
    QByteArray oneCode(16, '\0');
    oneCode[0] = 1;
    out += jpegSegment(0xC4, QByteArray(1, '\x00') + oneCode + QByteArray(1, '\0'));
    out += jpegSegment(0xC4, QByteArray(1, '\x10') + oneCode + QByteArray(1, '\0'));
    out += jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    if (!complete)
        return out + QByteArray(16, '\0');
    const qint64 bits = 2LL * ((width + 7) / 8) * ((height + 7) / 8);
    QByteArray data((bits + 7) / 8, '\0');
    if (bits % 8)
        data.back() = char((1 << (8 - bits % 8)) - 1); // the last byte is padded with ones
    return out + data + QByteArray("\xFF\xD9", 2);
}

quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// Deflate bits, least significant first; Huffman codes go in most significant bit first.
class BitWriter {
public:
    void bits(quint32 value, int count) {
        m_pending |= quint64(value) << m_count;
        m_count += count;
        while (m_count >= 8) {
            bytes += char(m_pending & 0xFF);
            m_pending >>= 8;
            m_count -= 8;
        }
    }
    void code(quint32 code, int length) {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1) << (length - 1 - i);
        bits(reversed, length);
    }
    void flush() {
        if (m_count > 0)
            bits(0, 8 - m_count);
    }

    QByteArray bytes;

private:
    quint64 m_pending = 0;
    int m_count = 0;
};

// A black PNG of any size, made in little time and memory: its rows are all zero bytes, which
// deflate writes as one literal and then copies of 258 bytes, 13 bits each. 8-bit RGB unless
// asked otherwise; a palette picture's one colour is `colour`.
QByteArray blackPng(quint32 width, quint32 height, quint8 colourType = 2, quint8 depth = 8,
                    const QColor& colour = Qt::black) {
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    // A filter byte before each row.
    const qint64 raw = qint64(height) * (1 + (qint64(width) * channels * depth + 7) / 8);
    BitWriter deflate;
    deflate.bits(1, 1);    // the final block,
    deflate.bits(1, 2);    // with the fixed codes
    deflate.code(0x30, 8); // literal 0
    qint64 left = raw - 1;
    for (; left >= 258; left -= 258) {
        deflate.code(0xC5, 8); // length 258
        deflate.code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        deflate.code(0x30, 8);
    deflate.code(0, 7); // end of block
    deflate.flush();
    const quint32 adler = (quint32(raw % 65521) << 16) | 1;
    const QByteArray zlib = QByteArray("\x78\x01", 2) + deflate.bytes + bigEndian32(adler);

    const QByteArray header = bigEndian32(width) + bigEndian32(height) + char(depth) +
                              char(colourType) + QByteArray(3, '\0');
    const QByteArray palette =
        colourType == 3 ? pngChunk("PLTE", QByteArray(1, char(colour.red())) +
                                               char(colour.green()) + char(colour.blue()))
                        : QByteArray();
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + palette +
           pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

// A PNG whose header declares a size, followed by a little image data.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    const QByteArray header =
        bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    // qCompress puts the length in front of the zlib stream; PNG wants the stream alone.
    const QByteArray rows = qCompress(QByteArray(1024, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows) +
           pngChunk("IEND", {});
}

// A BMP header of 24-bit rows declaring a size, and no rows.
QByteArray bmpDeclaring(qint32 width, qint32 height) {
    QByteArray bytes("BM", 2);
    QByteArray rest(52, '\0');
    qToLittleEndian(quint32(54), rest.data() + 8);  // where the rows start
    qToLittleEndian(quint32(40), rest.data() + 12); // BITMAPINFOHEADER
    qToLittleEndian(width, rest.data() + 16);
    qToLittleEndian(height, rest.data() + 20);
    qToLittleEndian(quint16(1), rest.data() + 24);  // planes
    qToLittleEndian(quint16(24), rest.data() + 26); // bits a pixel
    qToLittleEndian(quint32(54), rest.data());      // file size, as declared
    return bytes + rest;
}

// The most memory this process has held since resetPeakMemory(), or -1 where Linux does not
// tell.
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

bool near(const QColor& actual, const QColor& expected) {
    return qAbs(actual.red() - expected.red()) <= 24 &&
           qAbs(actual.green() - expected.green()) <= 24 &&
           qAbs(actual.blue() - expected.blue()) <= 24;
}

// The colours at the centres of the four quadrants: top left, top right, bottom left, bottom right.
QList<QColor> quadrantColours(const QImage& image) {
    const int w = image.width(), h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

// Everything that loading leaves for the user to see and for the handlers to use.
QStringList outcome(const Form1& form, const QStringList& reports) {
    const auto picture = [](const forms::ImageView* view) {
        const QImage& image = view->picture().image();
        return image.isNull() ? QStringLiteral("no picture")
                              : QStringLiteral("%1x%2 %3")
                                    .arg(image.width())
                                    .arg(image.height())
                                    .arg(centreColor(image).name());
    };
    const MenuState& state = form.state;
    QStringList lines = reports;
    lines << QStringLiteral("numprogs %1, defpic %2, Command1 %3")
                 .arg(state.numprogs)
                 .arg(state.defpic, form.Command1->isHidden() ? "hidden" : "shown");
    lines << "Image2 " + picture(form.Image2);
    for (int i = 0; i < MenuState::kSlots; ++i) {
        const forms::ImageView* icon = form.Image1->element(i);
        if (!icon && state.progname[i].isEmpty() && state.progpic[i].isEmpty())
            continue;
        lines << QStringLiteral("%1: %2 | %3 | %4 | %5")
                     .arg(i)
                     .arg(state.progname[i], state.progpic[i], state.progcmd[i], state.progdesc[i]);
        if (icon) {
            const forms::TwipRect r = icon->twipGeometry();
            lines << QStringLiteral("  icon %1 at %2,%3 %4x%5, %6")
                         .arg(icon->isHidden() ? "hidden" : "shown")
                         .arg(r.left)
                         .arg(r.top)
                         .arg(r.width)
                         .arg(r.height)
                         .arg(picture(icon));
        }
    }
    return lines;
}

QStringList loadOutcome(pictures::PictureSource* pictures = nullptr) {
    ReportRecorder recorder;
    Form1 form;
    if (pictures)
        Form_Load(form, *pictures);
    else
        Form_Load(form);
    return outcome(form, recorder.reports);
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void decodesToTheLargestShownSize_data();
    void decodesToTheLargestShownSize();
    void jpegPixelsAreTheDecodersOwn_data();
    void jpegPixelsAreTheDecodersOwn();
    void straightJpegDecodeLeavesTheRestToQt_data();
    void straightJpegDecodeLeavesTheRestToQt();
    void photosKeepColourForEachPairOfPixels_data();
    void photosKeepColourForEachPairOfPixels();
    void progressiveJpegsCostMore();
    void turnsPhotosUpright_data();
    void turnsPhotosUpright();
    void refusesDeclaredGiants_data();
    void refusesDeclaredGiants();
    void loadsHundredMegapixelPhotos_data();
    void loadsHundredMegapixelPhotos();
    void decodingTakesLittleMemory_data();
    void decodingTakesLittleMemory();
    void failuresGiveNoPicture();
    void iconsOfOneBitPicturesAreAveraged();
    void oneFileDecodesOnceHoweverSpelt();
    void sizesAheadAreMadeAtLoad();
    void repaintsNeverRescale();
    void cacheGivesWhatLoadingGives();
    void loaderSeesNoDifference_data();
    void loaderSeesNoDifference();
    void loaderDecodesForItsViews();
};

void TestPicture::decodesToTheLargestShownSize_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QSize>("largest");
    QTest::addColumn<QSize>("expected");

    const QSize preview(513, 393);
    QTest::newRow("JPEG photo") << QByteArray("JPEG") << QSize(1600, 1200) << 255 << preview
                                << preview;
    QTest::newRow("PNG") << QByteArray("PNG") << QSize(1600, 1200) << 255 << preview << preview;
    QTest::newRow("PNG with alpha")
        << QByteArray("PNG") << QSize(1600, 1200) << 160 << preview << preview;
    QTest::newRow("BMP") << QByteArray("BMP") << QSize(1200, 900) << 255 << preview << preview;
    QTest::newRow("16-bit PNG of 4000 x 3000")
        << QByteArray("PNG16") << QSize(4000, 3000) << 255 << preview << preview;
    QTest::newRow("16-bit PNG of 4000 x 3000 with alpha")
        << QByteArray("PNG16") << QSize(4000, 3000) << 160 << preview << preview;
    QTest::newRow("JPEG smaller than the preview is not enlarged")
        << QByteArray("JPEG") << QSize(64, 48) << 255 << preview << QSize(64, 48);
    QTest::newRow("PNG wider only")
        << QByteArray("PNG") << QSize(1000, 100) << 255 << preview << QSize(513, 100);
    QTest::newRow("JPEG taller only")
        << QByteArray("JPEG") << QSize(300, 1000) << 255 << preview << QSize(300, 393);
    QTest::newRow("exactly the preview")
        << QByteArray("JPEG") << preview << 255 << preview << preview;
    // Between half and all of the stored size: decoded whole, then scaled.
    QTest::newRow("JPEG of 640 x 480")
        << QByteArray("JPEG") << QSize(640, 480) << 255 << preview << preview;
    // An odd size: the decoder's 1/4 is 625 x 375 rounded, Qt scales that by a pixel, then so
    // do we.
    QTest::newRow("JPEG of an odd size")
        << QByteArray("JPEG") << QSize(2501, 1999) << 255 << preview << preview;
    QTest::newRow("JPEG for a screen of two device pixels a pixel")
        << QByteArray("JPEG") << QSize(1600, 1200) << 255 << QSize(1026, 786) << QSize(1026, 786);
}

void TestPicture::decodesToTheLargestShownSize() {
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);
    QFETCH(int, alpha);
    QFETCH(QSize, largest);
    QFETCH(QSize, expected);

    MenuFolder folder;
    // "PNG16": 16 bits a sample, which Qt's reader decodes whole, in 8 bytes a pixel.
    const QImage picture = quadrants(stored, alpha);
    folder.file("picture",
                format == "PNG16"
                    ? encoded(picture.convertToFormat(alpha == 255 ? QImage::Format_RGBX64
                                                                   : QImage::Format_RGBA64),
                              "PNG")
                    : encoded(picture, format.constData()));
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("picture"), {largest, {}});

    QVERIFY2(load.ok(), qPrintable(load.reason()));
    const QImage& image = load.value().image();
    QCOMPARE(image.size(), expected);
    // A JPEG is kept as a photo, in two bytes a pixel; anything else in three, unless it has
    // alpha to keep.
    QCOMPARE(load.value().isPhoto(), format == "JPEG");
    if (!load.value().isPhoto()) {
        QCOMPARE(image.format(),
                 alpha == 255 ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied);
    }
    const QList<QColor> colours = quadrantColours(image);
    const QList<QColor> expectedColours{kRed, kGreen, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(colours[i], expectedColours[i]), qPrintable(colours[i].name()));
        QVERIFY(qAbs(colours[i].alpha() - alpha) <= 2);
    }
}

void TestPicture::jpegPixelsAreTheDecodersOwn_data() {
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("baseline, decoded at half") << false << QSize(1600, 1200) << QSize(800, 600);
    QTest::newRow("progressive, decoded at half") << true << QSize(1600, 1200) << QSize(800, 600);
    QTest::newRow("baseline, decoded whole") << false << QSize(640, 480) << QSize(640, 480);
    // A 12-megapixel photo's scale.
    QTest::newRow("baseline, decoded at a quarter")
        << false << QSize(2400, 1800) << QSize(600, 450);
    QTest::newRow("progressive, decoded at a quarter")
        << true << QSize(2400, 1800) << QSize(600, 450);
    QTest::newRow("baseline, decoded at an eighth")
        << false << QSize(4400, 3200) << QSize(550, 400);
}

void TestPicture::jpegPixelsAreTheDecodersOwn() {
    QFETCH(bool, progressive);
    QFETCH(QSize, stored);
    QFETCH(QSize, decoded);

    // Noise over a gradient: every pixel differs, so an offset or a byte lost shows.
    QImage photo(stored, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = int(random.bounded(64));
            line[x] = qRgb((x * 255 / photo.width() + noise) % 256,
                           (y * 255 / photo.height() + 2 * noise) % 256, noise * 4);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    QVERIFY(writer.write(photo));
    MenuFolder folder;
    folder.file("photo.jpg", bytes);

    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo.jpg"), kPreview);
    QVERIFY2(load.ok(), qPrintable(load.reason()));

    // Qt's own reader on the file, at the same scale, then scaled and packed the same way.
    QImageReader reader(folder.path("photo.jpg"));
    reader.setScaledSize(decoded);
    QImage expected = reader.read();
    QVERIFY(!expected.isNull());
    const QSize shown = expected.size().boundedTo(kPreview.largest);
    if (shown != expected.size())
        expected = expected.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Kept as a photo, as a JPEG is: the pixels come back through its colour at half resolution.
    QVERIFY(load.value().isPhoto());
    QCOMPARE(load.value().image(), pictures::HalfColourImage(expected).toImage());
}

void TestPicture::straightJpegDecodeLeavesTheRestToQt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("eighths");
    QTest::addColumn<QSize>("decoded"); // invalid: left to Qt's reader
    QTest::addColumn<bool>("loads");    // by loadPicture, whichever reader read it

    const QByteArray colour = encoded(quadrants({1003, 751}), "JPEG");
    QTest::newRow("colour, whole") << colour << 8 << QSize(1003, 751) << true;
    // libjpeg rounds a scaled size up.
    QTest::newRow("colour, an eighth") << colour << 1 << QSize(126, 94) << true;
    QTest::newRow("colour, a quarter") << colour << 2 << QSize(251, 188) << true;
    // Its last rows missing: libjpeg fills them with grey and goes on, as under Qt's reader.
    QTest::newRow("colour, cut short")
        << colour.left(colour.size() * 7 / 10) << 8 << QSize(1003, 751) << true;
    QTest::newRow("colour, cut in its header") << colour.left(100) << 8 << QSize() << false;
    QTest::newRow("grey") << encoded(quadrants({64, 48}).convertToFormat(QImage::Format_Grayscale8),
                                     "JPEG")
                          << 8 << QSize() << true;
    QTest::newRow("not a JPEG") << encoded(quadrants({64, 48}), "PNG") << 8 << QSize() << true;
    QTest::newRow("empty") << QByteArray() << 8 << QSize() << false;
    // Only its header: 1.6 GB of pixels are never asked for.
    QTest::newRow("declares 20000 x 20000")
        << picturebytes::jpegDeclaring(20000, 20000) << 8 << QSize() << false;
}

void TestPicture::straightJpegDecodeLeavesTheRestToQt() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, eighths);
    QFETCH(QSize, decoded);
    QFETCH(bool, loads);

    const QImage image = pictures::readJpegScaled(bytes, eighths);
    QCOMPARE(image.isNull(), !decoded.isValid());
    if (decoded.isValid()) {
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // Upright and whole: the quadrants' colours at their corners' centres.
        const QList<QColor> colours = quadrantColours(image);
        const QList<QColor> corners{kRed, kGreen, kBlue, kYellow};
        for (int i = 0; i < (bytes.endsWith("\xFF\xD9") ? 4 : 2); ++i)
            QVERIFY2(near(colours[i], corners[i]), qPrintable(colours[i].name()));
    }

    MenuFolder folder;
    folder.file("picture.jpg", bytes);
    QCOMPARE(pictures::loadPicture(folder.path("picture.jpg"), kPreview).ok(), loads);
}

void TestPicture::photosKeepColourForEachPairOfPixels_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("flat");

    const QColor fromBlocks; // a colour of its own for each two by two pixels, and grey detail
    for (const QSize size :
         {QSize(1, 1), QSize(2, 2), QSize(5, 3), QSize(3, 5), QSize(513, 393), QSize(1026, 786)}) {
        QTest::addRow("%dx%d", size.width(), size.height()) << size << fromBlocks;
    }
    for (const QColor colour :
         {QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 0, 0), QColor(0, 255, 0),
          QColor(0, 0, 255), QColor(255, 0, 255), QColor(1, 254, 3), QColor(200, 30, 30)}) {
        QTest::addRow("flat %s", qPrintable(colour.name())) << QSize(7, 5) << colour;
    }
}

// A photo keeps its brightness at every pixel and its colour for each two by two pixels: a
// picture whose colour changes only there, on any brightness, comes back exactly. A pair
// misplaced by a row or a column, at an odd edge too, shows as a wrong colour.
void TestPicture::photosKeepColourForEachPairOfPixels() {
    QFETCH(QSize, size);
    QFETCH(QColor, flat);

    QImage picture(size, QImage::Format_RGB32);
    if (flat.isValid()) {
        picture.fill(flat);
    } else {
        QRandomGenerator random(11);
        std::vector<QRgb> blocks(size_t((size.width() + 1) / 2));
        for (int y = 0; y < size.height(); ++y) {
            if (y % 2 == 0) {
                for (QRgb& block : blocks) {
                    block = qRgb(40 + int(random.bounded(176)), 40 + int(random.bounded(176)),
                                 40 + int(random.bounded(176)));
                }
            }
            for (int x = 0; x < size.width(); ++x) {
                // The same added to red, green and blue changes brightness, not colour.
                const int grey = int(random.bounded(81)) - 40;
                const QRgb block = blocks[size_t(x / 2)];
                picture.setPixel(
                    x, y, qRgb(qRed(block) + grey, qGreen(block) + grey, qBlue(block) + grey));
            }
        }
    }

    const pictures::HalfColourImage photo(picture);
    QCOMPARE(photo.size(), size);
    QCOMPARE(photo.toImage(), picture);
}

void TestPicture::progressiveJpegsCostMore() {
    const QImage photo = quadrants({640, 480});
    MenuFolder folder;
    folder.file("baseline.jpg", encoded(photo, "JPEG"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(photo));
    folder.file("progressive.jpg", bytes);
    // Its frame after an EXIF segment: the markers are walked, not guessed.
    folder.file("progressive-exif.jpg", withExifOrientation(bytes, 6));
    folder.file("picture.png", encoded(photo, "PNG"));
    folder.file("cut.jpg", bytes.left(4));

    QCOMPARE(pictures::decodeCost(folder.path("baseline.jpg")), 1);
    QCOMPARE(pictures::decodeCost(folder.path("progressive.jpg")), 4);
    QCOMPARE(pictures::decodeCost(folder.path("progressive-exif.jpg")), 4);
    QCOMPARE(pictures::decodeCost(folder.path("picture.png")), 1);
    QCOMPARE(pictures::decodeCost(folder.path("cut.jpg")), 1);
    QCOMPARE(pictures::decodeCost(folder.path("missing.jpg")), 1);
}

void TestPicture::turnsPhotosUpright_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QList<QColor>>("corners"); // top left, top right, bottom left, bottom right

    const QList<QColor> upright{kRed, kGreen, kBlue, kYellow};
    const QList<QColor> turnedRight{kBlue, kRed, kYellow, kGreen};
    const QList<QColor> turnedLeft{kGreen, kYellow, kRed, kBlue};
    QTest::newRow("1 upright") << QSize(1200, 800) << 1 << QSize(513, 393) << upright;
    QTest::newRow("3 upside down")
        << QSize(1200, 800) << 3 << QSize(513, 393) << QList<QColor>{kYellow, kBlue, kGreen, kRed};
    QTest::newRow("2 mirrored") << QSize(1200, 800) << 2 << QSize(513, 393)
                                << QList<QColor>{kGreen, kRed, kYellow, kBlue};
    QTest::newRow("6 turned right, scaled")
        << QSize(1200, 800) << 6 << QSize(513, 393) << turnedRight;
    QTest::newRow("8 turned left, scaled")
        << QSize(1200, 800) << 8 << QSize(513, 393) << turnedLeft;
    // Scaling happens before the turn: the size asked of the decoder must be turned too, or a
    // tall photo shown wide would come out 300 x 513.
    QTest::newRow("6 tall photo shown wide")
        << QSize(300, 1000) << 6 << QSize(513, 300) << turnedRight;
    QTest::newRow("6 small photo, not scaled")
        << QSize(64, 48) << 6 << QSize(48, 64) << turnedRight;
}

void TestPicture::turnsPhotosUpright() {
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(QSize, expected);
    QFETCH(QList<QColor>, corners);

    MenuFolder folder;
    folder.file("photo.jpg", withExifOrientation(encoded(quadrants(stored), "JPEG"), orientation));
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo.jpg"), kPreview);

    QVERIFY2(load.ok(), qPrintable(load.reason()));
    QCOMPARE(load.value().image().size(), expected);
    const QList<QColor> colours = quadrantColours(load.value().image());
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(colours[i], corners[i]),
                 qPrintable(QStringLiteral("corner %1: %2, not %3")
                                .arg(i)
                                .arg(colours[i].name(), corners[i].name())));
    }
}

void TestPicture::refusesDeclaredGiants_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("PNG of 100000 x 100000")
        << pngDeclaring(100000, 100000) << "picture too large: 100000 x 100000 pixels";
    QTest::newRow("JPEG of 65500 x 65500, its decoder's largest")
        << flatJpeg(65500, 65500, false) << "picture too large: 65500 x 65500 pixels";
    QTest::newRow("PNG of 20000 x 10001, over every camera")
        << pngDeclaring(20000, 10001) << "picture too large: 20000 x 10001 pixels";
    // BMP cannot be read scaled: it would need 424 MB in full, more than a whole decode gets.
    QTest::newRow("BMP of 10300 x 10300")
        << bmpDeclaring(10300, 10300) << "picture too large to decode: 10300 x 10300 pixels";
}

void TestPicture::refusesDeclaredGiants() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    MenuFolder folder;
    folder.file("giant", bytes);
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("giant"), kPreview);
    // The reason is the header check's own: nothing was decoded, nothing allocated.
    QCOMPARE(load.reason(), reason);
    QVERIFY(load.value().isNull());
}

void TestPicture::loadsHundredMegapixelPhotos_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("colour");

    // Decoded in full, 100 megapixels take 400 MB, three times Qt's own limit; 48 take 192 MB.
    // PNG is read scaled the same way at any size, so the smaller one saves the test's time.
    QTest::newRow("JPEG 11600 x 8700") << flatJpeg(11600, 8700) << QColor(128, 128, 128);
    QTest::newRow("PNG 8000 x 6000") << blackPng(8000, 6000) << QColor(0, 0, 0);
    // Qt's PNG reader scales while it reads only what it decodes to 32 bits; these it would
    // decode whole.
    QTest::newRow("grey PNG 10000 x 10000") << blackPng(10000, 10000, 0, 8) << QColor(0, 0, 0);
    QTest::newRow("palette PNG 10000 x 10000") << blackPng(10000, 10000, 3, 8, kBlue) << kBlue;
    QTest::newRow("1-bit palette PNG 10000 x 10000")
        << blackPng(10000, 10000, 3, 1, kGreen) << kGreen;
    QTest::newRow("1-bit grey PNG 10000 x 10000")
        << blackPng(10000, 10000, 0, 1) << QColor(0, 0, 0);
    // 8 bytes a pixel decoded whole: 392 MB.
    QTest::newRow("16-bit RGB PNG 7000 x 7000") << blackPng(7000, 7000, 2, 16) << QColor(0, 0, 0);
    // Its decoder keeps all 100 megapixels' coefficients: 200 MB.
    QTest::newRow("progressive grey JPEG 11600 x 8700")
        << picturebytes::progressiveJpeg(11600, 8700, 1, 2) << QColor(128, 128, 128);
}

void TestPicture::loadsHundredMegapixelPhotos() {
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, colour);

    MenuFolder folder;
    folder.file("photo", bytes);
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo"), kPreview);
    QVERIFY2(load.ok(), qPrintable(load.reason()));
    QCOMPARE(load.value().image().size(), QSize(513, 393));
    QVERIFY(near(centreColor(load.value().image()), colour));
}

void TestPicture::decodingTakesLittleMemory_data() {
    QTest::addColumn<QByteArray>("bytes");

    // Both would take 48 MB or more decoded in full.
    QTest::newRow("JPEG 8000 x 6000") << flatJpeg(8000, 6000);
    QTest::newRow("PNG 8000 x 6000") << blackPng(8000, 6000);
}

void TestPicture::decodingTakesLittleMemory() {
    QFETCH(QByteArray, bytes);

    MenuFolder folder;
    folder.file("photo", bytes);
    bytes.clear();
    if (!resetPeakMemory() || peakMemory() < 0)
        QSKIP("this system does not tell a process's peak memory");
    const qint64 before = peakMemory();
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo"), kPreview);
    const qint64 grown = peakMemory() - before;
    QVERIFY2(load.ok(), qPrintable(load.reason()));
    QVERIFY2(grown < 16 << 20, qPrintable(QStringLiteral("the peak grew by %1 bytes").arg(grown)));
}

void TestPicture::failuresGiveNoPicture() {
    MenuFolder folder;
    folder.file("text.png", "not a picture\n");
    QVERIFY(QDir().mkdir("folder"));

    const files::Outcome<pictures::Picture> empty = pictures::loadPicture(QString(), kPreview);
    QVERIFY(empty.ok());
    QVERIFY(empty.value().isNull());
    for (const char* name : {"missing.png", "folder", "text.png"}) {
        const files::Outcome<pictures::Picture> load =
            pictures::loadPicture(folder.path(name), kPreview);
        QVERIFY2(!load.ok(), name);
        QVERIFY(load.value().isNull());
    }
}

void TestPicture::iconsOfOneBitPicturesAreAveraged() {
    // Flat art as ImageMagick writes it: 1-bit palette, here a checkerboard that looks grey.
    QImage art(64, 48, QImage::Format_Mono);
    art.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y, (x + y) % 2);
    }
    MenuFolder folder;
    folder.file("art.png", encoded(art, "PNG"));
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("art.png"), {{513, 393}, {{40, 40}}});
    QVERIFY2(load.ok(), qPrintable(load.reason()));

    // Every pixel of the icon is an average of its part of the picture: grey all over, with no
    // black and white hatching.
    const QImage icon = load.value().scaled({40, 40});
    int darkest = 255, lightest = 0;
    for (int y = 2; y < 38; ++y) {
        for (int x = 2; x < 38; ++x) {
            darkest = std::min(darkest, qGray(icon.pixel(x, y)));
            lightest = std::max(lightest, qGray(icon.pixel(x, y)));
        }
    }
    QVERIFY2(lightest - darkest < 64,
             qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));
    QVERIFY2(darkest > 80 && lightest < 176,
             qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));
}

void TestPicture::oneFileDecodesOnceHoweverSpelt() {
    MenuFolder folder;
    folder.file("a.jpg", encoded(quadrants({800, 600}), "JPEG"));
    QVERIFY(QFile::link("a.jpg", folder.path("link.jpg")));
    const QStringList spellings{"a.jpg",     "./a.jpg",  ".//a.jpg",
                                "././a.jpg", "link.jpg", folder.path("a.jpg")};

    // Planned in every spelling and taken in every spelling: one decode.
    pictures::PictureCache cache(kPreview);
    for (const QString& path : spellings)
        cache.plan(path);
    const qint64 decoded = cache.take("a.jpg").value().cacheKey();
    for (const QString& path : spellings)
        QCOMPARE(cache.take(path).value().cacheKey(), decoded);

    // A menu that names one photo many ways: every icon shows the one decode.
    QByteArray menu = "a.jpg\r\n";
    for (const QString& path : spellings)
        menu += "Program\r\n" + path.toUtf8() + "\r\ncmd\r\ndesc\r\n";
    folder.menu(menu);
    ReportRecorder recorder;
    Form1 form;
    Form_Load(form);
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), int(spellings.size()));
    for (int i = 0; i < spellings.size(); ++i) {
        QCOMPARE(form.Image1->element(i)->picture().cacheKey(), form.Image2->picture().cacheKey());
    }
}

void TestPicture::sizesAheadAreMadeAtLoad() {
    MenuFolder folder;
    folder.file("photo.jpg", encoded(quadrants({1600, 1200}), "JPEG"));
    const pictures::PictureSizes sizes{{513, 393}, {{40, 40}, {47, 47}, {40, 40}, {513, 393}}};
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo.jpg"), sizes);
    QVERIFY(load.ok());
    const pictures::Picture& picture = load.value();
    // Each once; the picture's own size needs no copy.
    QCOMPARE(picture.keptSizes(), (QList<QSize>{{40, 40}, {47, 47}}));

    const QImage icon = picture.scaled({47, 47});
    QCOMPARE(icon.size(), QSize(47, 47));
    QVERIFY(near(icon.pixelColor(10, 10), kRed));
    QCOMPARE(picture.keptSizes(), (QList<QSize>{{47, 47}, {40, 40}}));
    // Asked again, the same image: nothing was scaled.
    QCOMPARE(picture.scaled({47, 47}).cacheKey(), icon.cacheKey());
    // Its own size is the picture itself: no copy is kept.
    QCOMPARE(picture.scaled({513, 393}), picture.image());
    QCOMPARE(picture.keptSizes(), (QList<QSize>{{47, 47}, {40, 40}}));

    // Copies share what was made, so the preview and its icon scale nothing twice.
    const pictures::Picture copy = picture;
    QCOMPARE(copy.scaled({40, 40}).cacheKey(), picture.scaled({40, 40}).cacheKey());

    // Only the last few sizes stay.
    for (int side = 10; side < 20; ++side)
        picture.scaled({side, side});
    QCOMPARE(picture.keptSizes().size(), 4);
    QCOMPARE(picture.keptSizes().front(), QSize(19, 19));
}

void TestPicture::repaintsNeverRescale() {
    MenuFolder folder;
    folder.file("photo.jpg", encoded(quadrants({1600, 1200}), "JPEG"));
    const files::Outcome<pictures::Picture> load =
        pictures::loadPicture(folder.path("photo.jpg"), kPreview);
    QVERIFY(load.ok());

    forms::ImageView view;
    view.setTwipGeometry({0, 0, 600, 600});
    view.setPicture(load.value());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.repaint();
    QCOMPARE(load.value().keptSizes(), QList<QSize>{QSize(40, 40)});

    // The hover's growth: 202 settings, then a paint. The sizes in between are never painted,
    // so never scaled to.
    for (int twips = 600; twips <= 700; ++twips) {
        view.setTwipHeight(float(twips));
        view.setTwipWidth(float(twips));
    }
    view.repaint();
    QCOMPARE(load.value().keptSizes(), (QList<QSize>{{47, 47}, {40, 40}}));
    const QImage shown = view.grab().toImage();
    QVERIFY(near(shown.pixelColor(10, 10), kRed));
    QVERIFY(near(shown.pixelColor(36, 36), kYellow));

    // Back to the small size and again: both sizes are kept, nothing is scaled anew.
    const qint64 small = load.value().scaled({40, 40}).cacheKey();
    view.setTwipGeometry({0, 0, 600, 600});
    view.repaint();
    view.setTwipGeometry({0, 0, 700, 700});
    view.repaint();
    QCOMPARE(load.value().keptSizes(), (QList<QSize>{{47, 47}, {40, 40}}));
    QCOMPARE(load.value().scaled({40, 40}).cacheKey(), small);
}

void TestPicture::cacheGivesWhatLoadingGives() {
    MenuFolder folder;
    for (int i = 0; i < 12; ++i)
        folder.picture(QStringLiteral("p%1.png").arg(i), QColor(20 * i, 100, 200), {800, 600});
    folder.file("cut.jpg", encoded(quadrants({800, 600}), "JPEG").left(300));
    const pictures::PictureSizes sizes{{513, 393}, {{40, 40}}};

    {
        pictures::PictureCache cache(sizes);
        for (int i = 0; i < 12; ++i)
            cache.plan(folder.path(QStringLiteral("p%1.png").arg(i)));
        cache.plan(folder.path("cut.jpg"));
        cache.plan(folder.path("missing.png"));

        // Taken out of their planned order, twice, and paths never planned: each as loaded.
        const QStringList asked{"p3.png",      "p0.png",        "p11.png", "p3.png", "cut.jpg",
                                "missing.png", "unplanned.png", "p5.png",  ""};
        for (const QString& name : asked) {
            const QString path = name.isEmpty() ? QString() : folder.path(name);
            const files::Outcome<pictures::Picture> cached = cache.take(path);
            const files::Outcome<pictures::Picture> loaded = pictures::loadPicture(path, sizes);
            QCOMPARE(cached.ok(), loaded.ok());
            QCOMPARE(cached.value().isNull(), loaded.value().isNull());
            QCOMPARE(cached.value().image(), loaded.value().image());
            QCOMPARE(cached.value().keptSizes(), loaded.value().keptSizes());
        }
        // A path taken again is the same decode, not a second one.
        QCOMPARE(cache.take(folder.path("p3.png")).value().cacheKey(),
                 cache.take(folder.path("p3.png")).value().cacheKey());
        // The cache goes with decodes planned and never taken: those not begun are dropped.
    }
}

void TestPicture::loaderSeesNoDifference_data() {
    QTest::addColumn<QByteArray>("menu");

    const auto entry = [](int i, const QByteArray& picture, const QByteArray& description = {}) {
        const QByteArray n = QByteArray::number(i);
        return "Program " + n + "\r\n" + picture + "\r\n./setup" + n + ".sh\r\n\"" +
               (description.isEmpty() ? "About " + n : description) + "\"\r\n";
    };
    const auto entries = [&](int count, const QByteArray& failing = {}, int failingAt = -1) {
        QByteArray text = "default.jpg\r\n";
        for (int i = 0; i < count; ++i)
            text += entry(i, i == failingAt ? failing : "p" + QByteArray::number(i % 30) + ".jpg");
        return text;
    };

    QTest::newRow("40 photos") << entries(40);
    QTest::newRow("missing picture at 25 of 40") << entries(40, "missing.jpg", 25);
    QTest::newRow("corrupt picture at 33 of 40") << entries(40, "cut.jpg", 33);
    QTest::newRow("missing picture first") << entries(5, "missing.jpg", 0);
    QTest::newRow("too large a picture at 3") << entries(10, "giant.png", 3);
    QTest::newRow("empty picture field at 7") << entries(12, "", 7);
    QTest::newRow("a directory as picture at 4") << entries(12, ".", 4);
    QTest::newRow("missing default picture") << "nothing.jpg\r\n" + entries(6).mid(13);
    QTest::newRow("ends after a picture") << entries(20) + "Program 20\r\np1.jpg\r\n";
    QTest::newRow("257 entries, the last one too many") << entries(257);
    QByteArray shifted = entries(15);
    shifted.insert(shifted.indexOf("Program 9"), "\r\n");
    QTest::newRow("an empty line shifts the fields") << shifted;
    QByteArray pathsAsNames = "default.jpg\r\n";
    for (int i = 0; i < 20; ++i)
        pathsAsNames += "p" + QByteArray::number(i) + ".jpg\r\n";
    QTest::newRow("no entries, only paths") << pathsAsNames;
    // The look-ahead reads 1 MiB: the pictures of the entries after it load when reached.
    QByteArray longMenu = "default.jpg\r\n";
    for (int i = 0; i < 200; ++i)
        longMenu += entry(i, i == 190 ? "missing.jpg" : "p" + QByteArray::number(i % 30) + ".jpg",
                          QByteArray(7000, 'x'));
    QTest::newRow("menu longer than the look-ahead, missing picture at 190") << longMenu;
}

void TestPicture::loaderSeesNoDifference() {
    QFETCH(QByteArray, menu);

    MenuFolder folder;
    folder.picture("default.jpg", kGreen, {1024, 768});
    for (int i = 0; i < 30; ++i)
        folder.picture(QStringLiteral("p%1.jpg").arg(i), QColor(8 * i, 255 - 8 * i, 100), {80, 60});
    folder.file("cut.jpg", encoded(quadrants({800, 600}), "JPEG").left(300));
    folder.file("giant.png", pngDeclaring(30000, 30000));
    folder.menu(menu);

    const QStringList parallel = loadOutcome();
    // One picture after the other, decoded in full and scaled at the views, as before.
    FullDecode inFull;
    QStringList sequential = loadOutcome(&inFull);
    // In full, the default picture keeps its own size; the preview stretches it all the same.
    sequential.replaceInStrings(QStringLiteral("1024x768"), QStringLiteral("513x393"));
    QCOMPARE(parallel, sequential);
}

void TestPicture::loaderDecodesForItsViews() {
    MenuFolder folder;
    folder.file("default.jpg", encoded(quadrants({2000, 1500}), "JPEG"));
    folder.file("photo.jpg", encoded(quadrants({2000, 1500}), "JPEG"));
    folder.menu(MenuFolder::entries(3, "default.jpg", "photo.jpg"));
    ReportRecorder recorder;
    Form1 form;
    Form_Load(form);
    QCOMPARE(int(form.state.numprogs), 3);

    // The preview shows its picture one to one, and the icons' sizes are made already: neither
    // start-up's first paint nor a hover scales a picture.
    const qreal ratio = form.devicePixelRatioF();
    const QSize preview = (QSizeF(form.Image2->size()) * ratio).toSize();
    QCOMPARE(form.Image2->picture().image().size(), preview);
    const pictures::Picture& icon = form.Image1->element(1)->picture();
    QCOMPARE(icon.image().size(), preview);
    // The enlarged icon is 46 or 47 pixels tall, by where it lies: its edges are rounded.
    QCOMPARE(icon.keptSizes(),
             (QList<QSize>{(QSizeF(40, 40) * ratio).toSize(), (QSizeF(47, 47) * ratio).toSize(),
                           (QSizeF(47, 46) * ratio).toSize()}));
    // Every icon shows the one decode of the path they share.
    QCOMPARE(form.Image1->element(2)->picture().cacheKey(), icon.cacheKey());
    // What a drag reloads (the default picture) is decoded for the preview too.
    QCOMPARE(pictures::loadPicture("default.jpg").value().image().size(), preview);
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
