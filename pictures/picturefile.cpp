#include "pictures/picturefile.h"

#include "files/regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace pictures {

namespace {

// More chunks than any real PNG has (a 450 MB PNG written in libpng's 8 KiB chunks has 55000),
// so that the list of parts to pass on stays small.
constexpr int kMaxPngChunks = 1 << 20;
// What a GIF may hold before its first frame: a loop count, comments, colour profiles.
constexpr qint64 kMaxGifHeadBytes = 16LL << 20;
// A JPEG up to this size is read whole in one read and decoded from memory: libjpeg gets the
// whole file at once instead of reading it 4 KiB at a time through the device, which makes the
// decode several percent faster, and a photo can be decoded straight to 32 bits (jpegscaled.h).
// Larger ones, far beyond any real photo, are read as the decoder goes, so that a file cannot make
// every thread hold its size.
constexpr qint64 kJpegInMemoryBytes = 32LL << 20;
// What each decoding thread keeps of its buffer for the next JPEG: a photo's worth.
constexpr qint64 kKeptJpegBufferBytes = 16LL << 20;

// Reads a file at any offset through a window of 64 KiB, so that walking a structure of many
// small parts takes few reads and stepping over a large part reads nothing of it. files::readAt()
// leaves the file's own position alone.
class FileWindow {
public:
    FileWindow(int fd, qint64 size)
        : m_fd(fd)
        , m_size(size) {}
    // The whole file, already in memory: nothing more is read.
    explicit FileWindow(const QByteArray& whole)
        : m_fd(-1)
        , m_size(whole.size())
        , m_data(whole) {}

    qint64 size() const { return m_size; }

    // The length bytes at offset (at most kWindow), or fewer where the file ends before.
    QByteArrayView at(qint64 offset, qint64 length) {
        if (offset < 0 || offset >= m_size)
            return {};
        if (offset < m_start || offset + length > m_start + m_data.size())
            fill(offset);
        if (offset - m_start >= m_data.size())
            return {};
        return QByteArrayView(m_data)
            .sliced(offset - m_start)
            .first(std::min(length, m_start + m_data.size() - offset));
    }

    // The byte at offset, or -1 past the end.
    int byteAt(qint64 offset) {
        const QByteArrayView byte = at(offset, 1);
        return byte.isEmpty() ? -1 : quint8(byte.front());
    }

    // Where the next byte 0xFF is at or after offset, or -1. Searches the window as it is
    // before reading further: the data of a JPEG scan holds a 0xFF every few dozen bytes.
    qint64 findFF(qint64 offset) {
        while (offset < m_size) {
            if (offset < m_start || offset >= m_start + m_data.size())
                fill(offset);
            if (offset - m_start >= m_data.size())
                return -1;
            const QByteArrayView rest = QByteArrayView(m_data).sliced(offset - m_start);
            const void* found = std::memchr(rest.data(), 0xFF, size_t(rest.size()));
            if (found)
                return offset + (static_cast<const char*>(found) - rest.data());
            offset += rest.size();
        }
        return -1;
    }

    static constexpr qint64 kWindow = 64 * 1024;

private:
    void fill(qint64 offset) {
        m_start = offset;
        m_data.resize(std::min(kWindow, m_size - offset));
        const qint64 got = files::readAt(m_fd, m_data.data(), m_data.size(), m_start);
        m_data.resize(std::max<qint64>(got, 0));
    }

    int m_fd;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_data;
};

// A read-only device made of parts of a file, one after the other, and a few bytes of its own.
class PartsDevice : public QIODevice {
public:
    struct Part {
        qint64 offset = -1; // in the file; -1 for `bytes`
        qint64 length = 0;
        QByteArray bytes;
    };

    PartsDevice(int fd, QList<Part> parts)
        : m_fd(fd)
        , m_parts(std::move(parts)) {
        for (const Part& part : m_parts) {
            m_starts << m_size;
            m_size += part.offset >= 0 ? part.length : part.bytes.size();
        }
        // Unbuffered: what Qt's readers read is all that is read.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 at = pos();
        if (at >= m_size)
            return 0;
        qint64 done = 0;
        auto part = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - 1;
        while (done < maxSize && at < m_size) {
            const qsizetype index = part - m_starts.cbegin();
            const Part& piece = m_parts.at(index);
            const qint64 into = at - *part;
            const qint64 length = piece.offset >= 0 ? piece.length : piece.bytes.size();
            const qint64 wanted = std::min(maxSize - done, length - into);
            if (wanted == 0) {
                ++part;
                continue;
            }
            qint64 got = 0;
            if (piece.offset < 0) {
                std::memcpy(data + done, piece.bytes.constData() + into, size_t(wanted));
                got = wanted;
            } else {
                got = files::readAt(m_fd, data + done, wanted, piece.offset + into);
                if (got <= 0)
                    return done > 0 ? done : -1;
            }
            done += got;
            at += got;
            if (got == length - into)
                ++part;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int m_fd;
    QList<Part> m_parts;
    QList<qint64> m_starts; // where each part begins in the device
    qint64 m_size = 0;
};

using Part = PartsDevice::Part;

void append(QList<Part>& parts, qint64 offset, qint64 length) {
    if (!parts.isEmpty() && parts.back().offset >= 0 &&
        parts.back().offset + parts.back().length == offset) {
        parts.back().length += length;
    } else {
        parts << Part{offset, length, {}};
    }
}

files::Failure refused(QString reason) {
    return {std::move(reason)};
}

PictureFile parts(QFile& file, QList<Part> parts, qint64 decoderBytes = 0) {
    return {std::make_unique<PartsDevice>(file.handle(), std::move(parts)), decoderBytes, false};
}

quint32 bigEndian32(QByteArrayView bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.data() + at);
}

int bigEndian16(QByteArrayView bytes, qsizetype at) {
    return qFromBigEndian<quint16>(bytes.data() + at);
}

int littleEndian16(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// The most compressed image data that a PNG of this header can hold: its rows, a filter byte
// before each (interlaced pictures have up to twice as many rows, each rounded up), and
// deflate's overhead where it stores data uncompressed (5 bytes in 64 KiB), generously.
qint64 largestImageData(QByteArrayView header) {
    // Larger sides are refused from the header anyway; this keeps the arithmetic in range.
    const qint64 width = std::min<quint32>(bigEndian32(header, 0), 1u << 24);
    const qint64 height = std::min<quint32>(bigEndian32(header, 4), 1u << 24);
    const int depth = quint8(header[8]);
    const int channels = [colour = quint8(header[9])] {
        switch (colour) {
        case 0:
        case 3:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        default:
            return 4;
        }
    }();
    const qint64 rows = height * (1 + (width * depth * channels + 7) / 8);
    return rows + rows / 1024 + 4 * height + 64 * 1024;
}

bool isKeptPngChunk(QByteArrayView type) {
    // A capital first letter marks a critical chunk: the picture cannot be read without it.
    if (type.front() >= 'A' && type.front() <= 'Z')
        return true;
    // Transparency, gamma, colour space and pixel size: what Qt's reader applies to the
    // picture. Text and everything else it either ignores or only stores with the picture.
    for (const char* kept : {"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "pHYs"}) {
        if (type == QByteArrayView(kept))
            return true;
    }
    return false;
}

files::Outcome<PictureFile> png(QFile& file, FileWindow& window) {
    QList<Part> kept{{0, 8, {}}};
    qint64 imageDataLeft = 0;
    bool interlaced = false;
    qint64 at = 8;
    for (int chunks = 0; at < window.size(); ++chunks) {
        if (chunks == kMaxPngChunks)
            return refused(u"PNG of more than %1 chunks"_s.arg(kMaxPngChunks));
        const QByteArrayView head = window.at(at, 8);
        if (head.size() < 8)
            break;
        const quint32 length = bigEndian32(head, 0);
        // libpng refuses longer chunks; what follows is not passed on.
        if (length > 0x7FFFFFFFu)
            break;
        const QByteArrayView type = head.sliced(4);
        const qint64 chunk = 12 + qint64(length);
        if (type == "IHDR" && length == 13) {
            const QByteArrayView header = window.at(at + 8, 13);
            if (header.size() == 13) {
                imageDataLeft = largestImageData(header);
                interlaced = header[12] != 0;
            }
        }
        if (type == "IDAT") {
            // No valid image data goes on past this: the decoder gets it cut there and fails.
            if (length > imageDataLeft) {
                append(kept, at, 8 + imageDataLeft);
                break;
            }
            imageDataLeft -= length;
        }
        if (isKeptPngChunk(type))
            append(kept, at, chunk);
        if (type == "IEND")
            break;
        at += chunk;
    }
    PictureFile picture = parts(file, std::move(kept));
    picture.decodedWhole = interlaced;
    return picture;
}

// The offset after the data sub-blocks that start at `at`, each a length byte and that many
// bytes, ended by an empty one; or where `limit` bytes of them end, or the file does.
qint64 afterSubBlocks(FileWindow& window, qint64 at, qint64 limit) {
    const qint64 start = at;
    while (at - start <= limit) {
        const int length = window.byteAt(at);
        if (length < 0)
            return at;
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return at;
}

files::Outcome<PictureFile> gif(QFile& file, FileWindow& window) {
    const QByteArrayView screen = window.at(0, 13);
    if (screen.size() < 13)
        return parts(file, {{0, window.size(), {}}});
    const auto colourTable = [](int flags) { return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0; };
    qint64 at = 13 + colourTable(quint8(screen[10]));
    // Extensions before the first frame: its timing and transparency among them.
    while (window.byteAt(at) == 0x21 && at < kMaxGifHeadBytes)
        at = afterSubBlocks(window, at + 2, kMaxGifHeadBytes);
    const QByteArrayView frame = window.at(at, 10);
    if (frame.size() == 10 && frame[0] == ',') {
        const qint64 pixels = qint64(littleEndian16(frame, 5)) * littleEndian16(frame, 7);
        at += 10 + colourTable(quint8(frame[9])) + 1; // and the LZW code size
        // Every pixel takes at most one code of 12 bits, with a clear code at worst before each.
        at = afterSubBlocks(window, at, 3 * pixels + 64 * 1024);
    }
    // The first frame, then the trailer: the decoder sees a picture of one frame.
    return parts(file, {{0, std::min(at, window.size()), {}}, {-1, 0, QByteArray(1, ';')}});
}

files::Outcome<PictureFile> webp(QFile& file, FileWindow& window) {
    const QByteArrayView riff = window.at(0, 12);
    // RIFF pads its chunks to an even length.
    const qint64 declared = 8 + qint64(qFromLittleEndian<quint32>(riff.data() + 4));
    return parts(file, {{0, std::min(window.size(), declared + (declared & 1)), {}}});
}

struct JpegFrame {
    bool progressive = false;
    int width = 0;
    int height = 0;
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    QList<Component> components;

    // The 8 x 8 blocks that libjpeg keeps of a component, in whole MCUs.
    qint64 blocks(const Component& c) const {
        int hMax = 1, vMax = 1;
        for (const Component& other : components) {
            hMax = std::max(hMax, other.h);
            vMax = std::max(vMax, other.v);
        }
        const qint64 across = (qint64(width) * c.h + 8 * hMax - 1) / (8 * hMax);
        const qint64 down = (qint64(height) * c.v + 8 * vMax - 1) / (8 * vMax);
        return (across + c.h - 1) / c.h * c.h * ((down + c.v - 1) / c.v * c.v);
    }

    // What libjpeg allocates for keeping every coefficient: 64 of 2 bytes a block.
    qint64 coefficientBytes() const {
        qint64 bytes = 0;
        for (const Component& c : components)
            bytes += blocks(c) * 128;
        return bytes;
    }

    // The blocks that a scan of these components passes over.
    qint64 scanBlocks(QByteArrayView scan) const {
        qint64 total = 0;
        const int count = scan.size() >= 3 ? quint8(scan[2]) : 0;
        for (int i = 0; i < count && 3 + 2 * i < scan.size(); ++i) {
            for (const Component& c : components) {
                if (c.id == quint8(scan[3 + 2 * i]))
                    total += blocks(c);
            }
        }
        return total;
    }
};

// Walks a JPEG's markers and scans: the memory its decoder keeps besides the picture, or why the
// file is refused.
files::Outcome<qint64> jpegDecoderBytes(FileWindow& window) {
    JpegFrame frame;
    int scans = 0;
    qint64 scanBlocks = 0;
    qint64 decoderBytes = 0;
    qint64 at = 2;
    while (window.byteAt(at) == 0xFF) {
        // Any number of fill bytes may come before a marker.
        while (window.byteAt(at + 1) == 0xFF)
            ++at;
        const int marker = window.byteAt(at + 1);
        at += 2;
        if (marker < 0 || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const QByteArrayView lengthBytes = window.at(at, 2);
        if (lengthBytes.size() < 2)
            break;
        const int length = bigEndian16(lengthBytes, 0);
        const QByteArrayView segment = window.at(at, length);
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && segment.size() >= 8) {
            frame.progressive = (marker & 3) == 2;
            frame.height = bigEndian16(segment, 3);
            frame.width = bigEndian16(segment, 5);
            frame.components.clear();
            for (qsizetype c = 8; c + 3 <= segment.size() && frame.components.size() < 4; c += 3)
                frame.components << JpegFrame::Component{quint8(segment[c]),
                                                         std::max(1, quint8(segment[c + 1]) >> 4),
                                                         std::max(1, segment[c + 1] & 15)};
        }
        at += length;
        if (marker != 0xDA)
            continue;
        if (++scans == 1) {
            // One scan of every component is decoded as it comes; anything else is kept whole
            // until the last scan, and may come in any number of scans.
            const int inScan = segment.size() >= 3 ? quint8(segment[2]) : 0;
            if (!frame.progressive && inScan >= frame.components.size())
                break;
            decoderBytes = frame.coefficientBytes();
            if (decoderBytes > kDecoderMemoryBudget) {
                return refused(
                    u"JPEG of %1 x %2 pixels in several scans: decoding it takes %3 MiB"_s
                        .arg(frame.width)
                        .arg(frame.height)
                        .arg(decoderBytes >> 20));
            }
        }
        if (scans > kMaxJpegScans)
            return refused(u"JPEG of more than %1 scans"_s.arg(kMaxJpegScans));
        scanBlocks += frame.scanBlocks(segment);
        if (scanBlocks > kMaxJpegScanBlocks) {
            return refused(u"JPEG whose scans pass over more than %1 million blocks"_s.arg(
                kMaxJpegScanBlocks / 1'000'000));
        }
        // The scan's data runs to the next marker; a 0xFF in it is followed by 0 or a restart.
        for (;;) {
            const qint64 ff = window.findFF(at);
            const int next = ff < 0 ? -1 : window.byteAt(ff + 1);
            if (next < 0) {
                at = window.size();
                break;
            }
            if (next != 0 && (next < 0xD0 || next > 0xD7)) {
                at = ff;
                break;
            }
            at = ff + 2;
        }
    }
    return decoderBytes;
}

// The buffer into which a thread reads its JPEGs, kept from one to the next.
QByteArray& jpegBuffer() {
    thread_local QByteArray buffer;
    return buffer;
}

// Serves a JPEG from its thread's buffer, and gives back a buffer grown beyond what is kept once
// the decode is done.
class JpegInMemory : public QBuffer {
public:
    explicit JpegInMemory(const QByteArray& bytes) {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    ~JpegInMemory() override {
        close();
        setData(QByteArray());
        if (jpegBuffer().capacity() > kKeptJpegBufferBytes)
            jpegBuffer() = QByteArray();
    }
};

// The whole file in its thread's buffer, read after the `head` already read from its start;
// shorter where the file ended sooner.
const QByteArray& readJpeg(QFile& file, qint64 size, QByteArrayView head) {
    QByteArray& buffer = jpegBuffer();
    buffer.resize(size);
    std::memcpy(buffer.data(), head.data(), size_t(head.size()));
    const qint64 rest =
        files::readAt(file.handle(), buffer.data() + head.size(), size - head.size(), head.size());
    buffer.resize(head.size() + std::max<qint64>(rest, 0));
    return buffer;
}

files::Outcome<PictureFile> jpeg(QFile& file, FileWindow& window) {
    if (window.size() > kJpegInMemoryBytes) {
        const files::Outcome<qint64> decoderBytes = jpegDecoderBytes(window);
        if (!decoderBytes.ok())
            return files::Failure{decoderBytes.reason()};
        return parts(file, {{0, window.size(), {}}}, decoderBytes.value());
    }
    // The window holds the file's first part already.
    const QByteArray& whole =
        readJpeg(file, window.size(), window.at(0, std::min(window.size(), FileWindow::kWindow)));
    FileWindow inMemory(QByteArray::fromRawData(whole.constData(), whole.size()));
    const files::Outcome<qint64> decoderBytes = jpegDecoderBytes(inMemory);
    if (!decoderBytes.ok())
        return files::Failure{decoderBytes.reason()};
    return PictureFile{
        std::make_unique<JpegInMemory>(QByteArray::fromRawData(whole.constData(), whole.size())),
        decoderBytes.value(), false};
}

} // namespace

int decodeCost(const QString& path) {
    constexpr int kSeveralScansCost = 4;
    // Only a regular file is opened: a FIFO would block until a writer came.
    const files::Outcome<std::unique_ptr<QFile>> file = files::openRegularFile(path);
    if (!file.ok())
        return 1;
    FileWindow window(file.value()->handle(), std::min(file.value()->size(), FileWindow::kWindow));
    if (!window.at(0, 3).startsWith("\xFF\xD8\xFF"))
        return 1;
    for (qint64 at = 2; window.byteAt(at) == 0xFF;) {
        while (window.byteAt(at + 1) == 0xFF)
            ++at;
        const int marker = window.byteAt(at + 1);
        if (marker < 0 || marker == 0xD9 || marker == 0xDA)
            return 1;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame)
            return (marker & 3) == 2 ? kSeveralScansCost : 1;
        const QByteArrayView length = window.at(at + 2, 2);
        if (length.size() < 2)
            return 1;
        at += 2 + bigEndian16(length, 0);
    }
    return 1;
}

files::Outcome<PictureFile> pictureFile(QFile& file) {
    const qint64 size = file.size();
    if (size > kMaxPictureFileBytes) {
        return refused(u"file too large for a picture: %1 bytes, at most %2"_s.arg(size).arg(
            kMaxPictureFileBytes));
    }
    FileWindow window(file.handle(), size);
    const QByteArrayView head = window.at(0, 12);
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return png(file, window);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return gif(file, window);
    if (head.size() == 12 && head.startsWith("RIFF") && head.sliced(8) == "WEBP")
        return webp(file, window);
    if (head.startsWith("\xFF\xD8\xFF"))
        return jpeg(file, window);
    return parts(file, {{0, size, {}}});
}

} // namespace pictures
