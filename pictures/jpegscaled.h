#pragma once

#include <QByteArrayView>
#include <QImage>

namespace pictures {

// Decodes a colour JPEG held in memory at eighths / 8 of its stored size (1, 2, 4 or 8: the
// scales libjpeg-turbo decodes in SIMD) straight into 32-bit pixels, as stored, not yet turned
// upright.
//
// Qt's reader runs the same libjpeg with the same settings, but has it write three bytes a pixel
// and widens every row to four afterwards: about 1 % of a menu of photos' start-up. The pixels
// are the same.
//
// A null image where this does not decode the picture: anything but three colour components
// (grey, CMYK), a file that libjpeg gives up on, pixels beyond the allocation limit of Qt's
// readers, or a build without libjpeg's headers (Windows, where Qt carries its own libjpeg).
// Qt's reader then reads it, and tells its own reasons.
QImage readJpegScaled(QByteArrayView jpeg, int eighths);

} // namespace pictures
