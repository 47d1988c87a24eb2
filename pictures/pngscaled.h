#pragma once

#include "files/outcome.h"

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace pictures {

// Decodes the PNG on device (from its start) straight to size, each pixel the average of the
// pixels of its part of the picture, holding one row of the picture at a time; in 32 bits,
// premultiplied where the picture has transparency. Any bit depth and colour type; not
// interlaced pictures, whose rows come in seven passes over the whole picture (a null image).
//
// Qt's own reader scales while it reads only the 8-bit pictures that it decodes to 32 bits;
// grey, palette, 1-bit and 16-bit pictures it decodes whole (up to 8 bytes a pixel) and then
// scales, so that a 100-megapixel one cannot load. Hence this reader, over libpng as Qt's is.
files::Outcome<QImage> readPngScaled(QIODevice& device, QSize size);

} // namespace pictures
