#include "pictures/jpegscaled.h"

namespace pictures {

// The static Qt for Windows carries its own libjpeg, built into its JPEG reader without headers:
// Qt's reader decodes every JPEG there.
QImage readJpegScaled(QByteArrayView, int) {
    return {};
}

} // namespace pictures
