#include "pictures/jpegscaled.h"

#include <QImageReader>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <jpeglib.h>

namespace pictures {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the stage that called libjpeg. Each stage below sets its own jump point and holds no object
// with a destructor, which the jump would skip.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1);
}

// Warnings (a damaged stretch of data, a file cut short) are not errors: libjpeg goes on and
// fills what is missing with grey, as Qt's reader does; a menu's picture prints nothing.
void keepQuiet(j_common_ptr) {}

constexpr J_COLOR_SPACE kPixelOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Reads the header and sets the decode up: false where libjpeg gave up or the picture is not one
// of three colour components.
bool prepare(jpeg_decompress_struct& info, ErrorJump& error, QByteArrayView jpeg, int eighths) {
    if (setjmp(error.back))
        return false;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != 3 ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB))
        return false;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    info.out_color_space = kPixelOrder;
    jpeg_calc_output_dimensions(&info);
    return true;
}

// Decodes every row into the pixels' own rows.
bool decodeRows(jpeg_decompress_struct& info, ErrorJump& error, uchar* pixels,
                qsizetype bytesPerLine) {
    if (setjmp(error.back))
        return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + bytesPerLine * qsizetype(info.output_scanline);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QImage readJpegScaled(QByteArrayView jpeg, int eighths) {
    jpeg_decompress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = keepQuiet;
    jpeg_create_decompress(&info);
    QImage image;
    // Held to the allocation limit of Qt's readers: a header that declares a giant is left to
    // Qt's reader, which refuses it.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (prepare(info, error, jpeg, eighths) &&
        (limit <= 0 || qint64(info.output_width) * qint64(info.output_height) * 4 <= limit)) {
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        if (!image.isNull() && !decodeRows(info, error, image.bits(), image.bytesPerLine()))
            image = QImage();
    }
    jpeg_destroy_decompress(&info);
    return image;
}

} // namespace pictures
