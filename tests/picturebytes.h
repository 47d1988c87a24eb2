#pragma once

// Pictures made in memory, valid and broken, for the hostile-input tests and the loader fuzzer:
// small pictures of one colour in every format the menu reads, the same cut short, headers that
// declare a picture far too large to decode, and a GIF of many frames. Qt writes no GIF, so
// this file holds a small GIF writer of its own.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <cstdint>

namespace picturebytes {

// A picture of one colour in a format that Qt writes (PNG, JPEG, BMP, ICO).
inline QByteArray solid(const char* format, const QColor& color, QSize size = {16, 12}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of the given size whose frames each fill the picture with one colour, shown 10 ms each.
// The colour table holds 128 colours, so frames after the 128th repeat earlier colours. Every
// pixel is sent as a literal LZW code right after a clear code, so the code width never grows:
// large, but simple enough to be plainly right.
inline QByteArray gif(const QList<QColor>& frames, QSize size = {16, 12}) {
    auto word = [](QByteArray& out, int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    // A global table of 128 colours (the frames' colours, then black): 7 bits an index.
    constexpr int kBits = 7;
    constexpr int kClear = 1 << kBits;
    QByteArray out = "GIF89a";
    word(out, size.width());
    word(out, size.height());
    out += char(0x80 | ((kBits - 1) << 4) | (kBits - 1));
    out += '\0';
    out += '\0';
    for (int i = 0; i < (1 << kBits); ++i) {
        const QColor color = frames.value(i % qMax<qsizetype>(1, frames.size()), Qt::black);
        out += char(color.red());
        out += char(color.green());
        out += char(color.blue());
    }
    for (qsizetype frame = 0; frame < frames.size(); ++frame) {
        const int index = int(frame % (1 << kBits));
        // Graphic control: shown for 10 ms, then left in place under the next frame.
        out += QByteArray("\x21\xF9\x04\x04\x01\x00\x00\x00", 8);
        out += ',';
        word(out, 0);
        word(out, 0);
        word(out, size.width());
        word(out, size.height());
        out += '\0';
        out += char(kBits);
        QByteArray codes;
        std::uint32_t bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= std::uint32_t(code) << count;
            count += kBits + 1;
            while (count >= 8) {
                codes += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
            put(kClear);
            put(index);
        }
        put(kClear + 1);
        if (count > 0)
            codes += char(bits & 0xFF);
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out += char(block.size());
            out += block;
        }
        out += '\0';
    }
    out += ';';
    return out;
}

// A GIF of one frame of the given size in one colour, compressed as GIF writers compress it
// (LZW codes of growing length, a clear code whenever the table is full): 6000 x 6000 pixels
// take about 25 KB.
inline QByteArray solidGif(const QColor& color, QSize size) {
    auto word = [](QByteArray& out, int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    QByteArray out = "GIF89a";
    word(out, size.width());
    word(out, size.height());
    // A global table of four colours, the first one the picture's: two bits an index.
    out += char(0x80 | (1 << 4) | 1);
    out += '\0';
    out += '\0';
    for (int i = 0; i < 4; ++i) {
        out += char(i == 0 ? color.red() : 0);
        out += char(i == 0 ? color.green() : 0);
        out += char(i == 0 ? color.blue() : 0);
    }
    out += ',';
    word(out, 0);
    word(out, 0);
    word(out, size.width());
    word(out, size.height());
    out += '\0';
    constexpr int kMinimumBits = 2;
    constexpr int kClear = 1 << kMinimumBits;
    out += char(kMinimumBits);

    QByteArray codes;
    std::uint32_t bits = 0;
    int count = 0;
    int width = kMinimumBits + 1;
    auto put = [&](int code) {
        bits |= std::uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Every pixel is index 0, so each code of the table is the one before it and one more 0:
    // the string being matched is always the newest code.
    int next = kClear + 2;
    int current = 0; // the code of the pixels matched so far: one 0
    put(kClear);
    const qint64 pixels = qint64(size.width()) * size.height();
    for (qint64 pixel = 1; pixel < pixels; ++pixel) {
        // current followed by a 0 is in the table when it is the code made after current.
        if (current >= kClear + 2 && current + 1 < next) {
            ++current;
            continue;
        }
        if (current == 0 && next > kClear + 2) {
            current = kClear + 2;
            continue;
        }
        put(current);
        if (next == 4096) {
            put(kClear);
            width = kMinimumBits + 1;
            next = kClear + 2;
        } else {
            ++next;
            if (next > (1 << width) && width < 12)
                ++width;
        }
        current = 0;
    }
    put(current);
    put(kClear + 1);
    if (count > 0)
        codes += char(bits & 0xFF);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    out += ';';
    return out;
}

// The first half of a valid picture: its header promises more than the file holds.
inline QByteArray truncated(const QByteArray& bytes) {
    return bytes.left(bytes.size() / 2);
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return chunk + body + crc;
}

// A PNG whose header declares width x height RGB pixels (100000 x 100000 is 30 GB decoded),
// followed by a little image data: a decompression bomb, or just a lie.
inline QByteArray pngDeclaring(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    // qCompress puts the length in front of the zlib stream; PNG wants the stream alone.
    const QByteArray rows = qCompress(QByteArray(64 * 1024, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows) +
           pngChunk("IEND", {});
}

// A black RGB PNG of width x height whose image data is complete and valid: every row is a
// filter byte and pixels, all zero, deflated as runs of 258 bytes (one back-reference each, in
// fixed Huffman codes). 12000 x 12000 is 432 MB decoded from under 3 MB: a real decompression
// bomb, not just a header that lies.
inline QByteArray blackPng(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;
    header[9] = 2;

    const quint64 raw = quint64(height) * (1 + quint64(width) * 3);
    QByteArray stream("\x78\x01", 2);
    quint32 bits = 0;
    int count = 0;
    auto putBits = [&](quint32 value, int length) { // least significant bit first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            stream += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    auto putCode = [&](quint32 code, int length) { // Huffman codes go most significant bit first
        for (int bit = length - 1; bit >= 0; --bit)
            putBits((code >> bit) & 1, 1);
    };
    putBits(1, 1);    // the last block
    putBits(1, 2);    // fixed Huffman codes
    putCode(0x30, 8); // a literal zero
    quint64 left = raw - 1;
    for (; left >= 258; left -= 258) {
        putCode(0xC5, 8); // length 258 (code 285)
        putCode(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        putCode(0x30, 8);
    putCode(0, 7); // end of block
    if (count > 0)
        stream += char(bits & 0xFF);
    // Adler-32 of all zeros: the sum of bytes stays 1, the sum of sums grows by 1 a byte.
    QByteArray adler(4, '\0');
    qToBigEndian(quint32((raw % 65521) << 16 | 1), adler.data());
    stream += adler;

    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", stream) + pngChunk("IEND", {});
}

// A valid small JPEG whose frame header is rewritten to declare width x height (at most
// 65535 each, JPEG's own limit): the decoder finds far too little data for it.
inline QByteArray jpegDeclaring(quint16 width, quint16 height) {
    QByteArray bytes = solid("JPEG", QColor(40, 90, 200), {64, 48});
    // The baseline frame header: FF C0, length, precision, then height and width.
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    qToBigEndian(height, bytes.data() + frame + 5);
    qToBigEndian(width, bytes.data() + frame + 7);
    return bytes;
}

inline QByteArray jpegSegment(quint8 marker, const QByteArray& body) {
    QByteArray segment(4, '\0');
    segment[0] = '\xFF';
    segment[1] = char(marker);
    qToBigEndian(quint16(body.size() + 2), segment.data() + 2);
    return segment + body;
}

// A grey progressive JPEG of `components` components (1, or 3 sampled alike), every block
// flat: a DC scan, then scans - 1 AC scans of one component each (the same scan again and again,
// which libjpeg warns of and decodes all the same). With Huffman tables of a single one-bit code
// each, every block of every scan is one zero bit, so even 14000 x 14000 takes about a megabyte.
// Without its data it only declares its size.
inline QByteArray progressiveJpeg(int width, int height, int components, int scans,
                                  bool complete = true) {
    const auto word = [](int value) {
        QByteArray bytes(2, '\0');
        qToBigEndian(quint16(value), bytes.data());
        return bytes;
    };
    QByteArray out("\xFF\xD8", 2);
    out += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame = QByteArray(1, 8) + word(height) + word(width) + char(components);
    for (int c = 1; c <= components; ++c)
        frame += QByteArray(1, char(c)) + "\x11" + QByteArray(1, '\0');
    out += jpegSegment(0xC2, frame);
    QByteArray oneCode(16, '\0');
    oneCode[0] = 1;
    out += jpegSegment(0xC4, QByteArray(1, '\x00') + oneCode + QByteArray(1, '\0'));
    out += jpegSegment(0xC4, QByteArray(1, '\x10') + oneCode + QByteArray(1, '\0'));
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    const auto data = [](qint64 bits) {
        QByteArray bytes((bits + 7) / 8, '\0');
        if (bits % 8)
            bytes.back() = char((1 << (8 - bits % 8)) - 1); // padded with ones
        return bytes;
    };
    QByteArray dc = QByteArray(1, char(components));
    for (int c = 1; c <= components; ++c)
        dc += QByteArray(1, char(c)) + QByteArray(1, '\0');
    out += jpegSegment(0xDA, dc + QByteArray("\x00\x00\x00", 3));
    if (!complete)
        return out + QByteArray(16, '\0');
    out += data(blocks * components);
    for (int scan = 1; scan < scans; ++scan) {
        const char component = char(1 + scan % components);
        out += jpegSegment(0xDA,
                           QByteArray("\x01", 1) + component + QByteArray("\x00\x01\x3F\x00", 4));
        out += data(blocks);
    }
    return out + QByteArray("\xFF\xD9", 2);
}

} // namespace picturebytes
