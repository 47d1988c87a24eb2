/*
 * Decodes a non-interlaced PNG straight to the requested size by averaging boxes of pixels. libpng
 * pulls bytes from the QIODevice through readFromDevice, one row at a time. Each pixel's
 * alpha-weighted colour is added into RowSums at its target column, and a target row is written
 * once the source rows move on to the next one. Errors unwind by longjmp from fail() to decode's
 * setjmp, leaving their message in readPngScaled's string. readPngScaled owns every object with a
 * destructor and frees libpng's structs whether decode succeeded or not.
 */
#include "pictures/pngscaled.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <vector>

namespace pictures {

namespace {

// A short read means the stream ends before libpng has its bytes; png_error does not return but
// unwinds to decode's setjmp.
void readFromDevice(png_structp png, png_bytep data, size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends inside the picture");
}

// The error pointer is readPngScaled's reason string, set before jumping back so the caller can
// report it.
void fail(png_structp png, png_const_charp message) {
    *static_cast<QString*>(png_get_error_ptr(png)) = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so only png_error fails a decode.
void ignoreWarning(png_structp, png_const_charp) {}

// The sums of the pixels that fall into one row of the result, a column at a time.
struct RowSums {
    // These are 64-bit because each pixel adds up to 255 × 255 to a colour sum, and one target
    // column may gather millions of pixels.
    std::vector<quint64> red, green, blue, alpha;
    std::vector<quint32> count;

    explicit RowSums(int width)
        : red(size_t(width))
        , green(size_t(width))
        , blue(size_t(width))
        , alpha(size_t(width))
        , count(size_t(width)) {}

    void clear() {
        for (auto* sums : {&red, &green, &blue, &alpha})
            std::fill(sums->begin(), sums->end(), 0);
        std::fill(count.begin(), count.end(), 0);
    }
};

// libpng unwinds with longjmp, which C++ destructors do not survive: everything with one lives
// in the caller, and this holds only plain values.
bool decode(png_structp png, png_infop info, QSize size, QImage& image, RowSums& sums,
            std::vector<png_byte>& row, std::vector<int>& column) {
    // This returns nonzero when fail() jumps back, which makes decode return false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "interlaced");
    const bool transparent = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) ||
                             png_get_valid(png, info, PNG_INFO_tRNS);
    // Whatever the file holds, libpng hands over 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // The loop below steps 4 bytes a pixel, so any other row size would read past the row.
    if (png_get_rowbytes(png, info) != 4 * size_t(width))
        png_error(png, "unexpected row format");

    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        png_error(png, "out of memory");
    row.resize(png_get_rowbytes(png, info));
    column.resize(width);
    for (png_uint_32 x = 0; x < width; ++x)
        column[x] = int(quint64(x) * quint64(size.width()) / width);

    int outRow = 0;
    const auto flush = [&] {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(outRow));
        for (int x = 0; x < size.width(); ++x) {
            // The floor of 1 keeps a column that no pixel reached (a target wider than the
            // picture) from dividing by zero; it comes out as 0.
            const quint64 n = std::max<quint32>(1, sums.count[size_t(x)]);
            // Colours are summed weighted by their alpha: premultiplied.
            line[x] =
                qRgba(int(sums.red[size_t(x)] / (255 * n)), int(sums.green[size_t(x)] / (255 * n)),
                      int(sums.blue[size_t(x)] / (255 * n)), int(sums.alpha[size_t(x)] / n));
        }
        sums.clear();
    };
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        const int target = int(quint64(y) * quint64(size.height()) / height);
        if (target != outRow) {
            flush();
            outRow = target;
        }
        const png_byte* pixel = row.data();
        for (png_uint_32 x = 0; x < width; ++x, pixel += 4) {
            const size_t at = size_t(column[x]);
            const quint32 a = pixel[3];
            sums.red[at] += pixel[0] * a;
            sums.green[at] += pixel[1] * a;
            sums.blue[at] += pixel[2] * a;
            sums.alpha[at] += a;
            ++sums.count[at];
        }
    }
    // The last target row has no following row to trigger its flush.
    flush();
    // Without alpha or tRNS every alpha is 255, so RGB32 holds the same pixels.
    if (!transparent)
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace

files::Outcome<QImage> readPngScaled(QIODevice& device, QSize size) {
    QString reason;
    if (size.isEmpty() || !device.seek(0))
        return files::Failure{QStringLiteral("cannot read the picture")};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, fail, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QImage image;
    RowSums sums(size.width());
    std::vector<png_byte> row;
    std::vector<int> column;
    bool decoded = false;
    if (info) {
        png_set_read_fn(png, &device, readFromDevice);
        decoded = decode(png, info, size, image, sums, row, column);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        return files::Failure{reason.isEmpty() ? QStringLiteral("out of memory") : reason};
    return image;
}

} // namespace pictures
