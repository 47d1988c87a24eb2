#include "services/picture.h"
#include "services/regularfile.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>

namespace services {

namespace {

// Qt refuses to allocate more than this for one decoded picture, so that a file declaring
// enormous dimensions fails at its header instead of taking gigabytes. Scaled reading keeps
// every real photo far below it; a picture that has to be decoded in full gets up to 32
// megapixels, and no more than one such decode runs on each core.
constexpr int kAllocationLimitMB = 128;
// A picture that can be read scaled is read so once its full decode would take more than this:
// JPEG always (the decoder scales in the DCT, far faster), PNG only then (scaled reading saves
// its memory but is slower than decoding in full and scaling once).
constexpr qint64 kFullDecodeBytes = 64LL << 20;
// No camera makes more pixels than this (the largest make about 150 megapixels). A picture that
// declares more is refused from its header, before anything is decoded.
constexpr qint64 kMaxPixels = 200'000'000;
// Views show a picture at two or three sizes (an icon, an enlarged icon, the preview).
constexpr size_t kKeptSizes = 4;

qint64 decodedBytes(QSize size, QImage::Format format) {
    const int bits =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
}

bool isJpeg(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

// The size to ask a JPEG decoder for. libjpeg-turbo decodes fast (in SIMD) only at 1/8, 1/4,
// 1/2 and all of the stored size, and Qt picks the scale from the size asked for: the smallest
// of those still as large as `wanted` is asked for exactly, and scaled the rest of the way after.
// Any other scale costs up to four times as much (7/8 of 640 x 480: 8 ms instead of 2).
QSize jpegDecodeSize(QSize stored, QSize wanted) {
    for (const int eighths : {1, 2, 4}) {
        const QSize size(stored.width() * eighths / 8, stored.height() * eighths / 8);
        if (size.width() >= wanted.width() && size.height() >= wanted.height())
            return size;
    }
    return stored;
}

// A picture is kept for as long as the menu runs: in three bytes a pixel, a quarter less than
// Qt's 32-bit formats (drawing the preview converts it on the fly, a fraction of a
// millisecond), or in 32 premultiplied where there is alpha.
QImage forKeeping(QImage image) {
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888;
    return image.format() == format ? image : std::move(image).convertToFormat(format);
}

} // namespace

Picture::Picture(QImage image, std::vector<QImage> ahead)
    : m_data(std::make_shared<Data>(Data{std::move(image), std::move(ahead)})) {}

const QImage& Picture::image() const {
    static const QImage empty;
    return m_data ? m_data->image : empty;
}

QImage Picture::scaled(QSize size) const {
    if (isNull() || size == m_data->image.size())
        return image();
    std::vector<QImage>& kept = m_data->kept;
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [size](const QImage& image) { return image.size() == size; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front();
    }
    kept.insert(kept.begin(),
                m_data->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (kept.size() > kKeptSizes)
        kept.pop_back();
    return kept.front();
}

QList<QSize> Picture::keptSizes() const {
    QList<QSize> sizes;
    if (m_data) {
        for (const QImage& image : m_data->kept)
            sizes << image.size();
    }
    return sizes;
}

PictureSizes pictureSizesForScreens(const QList<QSize>& ahead) {
    // qGuiApp would cast a plain QCoreApplication blindly.
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const qreal ratio = gui ? gui->devicePixelRatio() : 1.0;
    // The rounding that a view applies to its own size (ImageView::paintEvent).
    const auto device = [ratio](QSize logical) { return (QSizeF(logical) * ratio).toSize(); };
    PictureSizes sizes{device(kLargestShownSize), {}};
    for (const QSize size : ahead)
        sizes.ahead << device(size);
    return sizes;
}

Outcome<Picture> loadPicture(const QString& path, const PictureSizes& sizes) {
    if (path.isEmpty())
        return {};

    const Outcome<std::unique_ptr<QFile>> opened = openRegularFile(path);
    if (!opened.ok())
        return Failure{opened.reason()};
    const std::unique_ptr<QFile>& file = opened.value();

    // Qt keeps one allocation limit for the whole process.
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMB);
        return true;
    }();
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);

    // The header tells the size; nothing is decoded yet.
    const QSize stored = reader.size();
    if (stored.isValid()) {
        if (qint64(stored.width()) * stored.height() > kMaxPixels) {
            return Failure{QStringLiteral("picture too large: %1 x %2 pixels")
                               .arg(stored.width())
                               .arg(stored.height())};
        }
        // The decoder scales before it turns the picture upright.
        const bool sideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = sideways ? stored.transposed() : stored;
        const QSize shown = sizes.largest.isValid() ? upright.boundedTo(sizes.largest) : upright;
        const qint64 fullBytes = decodedBytes(stored, reader.imageFormat());
        if (shown != upright) {
            const QSize wanted = sideways ? shown.transposed() : shown;
            if (isJpeg(reader.format())) {
                const QSize decoded = jpegDecodeSize(stored, wanted);
                if (decoded != stored)
                    reader.setScaledSize(decoded);
            } else if (fullBytes > kFullDecodeBytes &&
                       reader.supportsOption(QImageIOHandler::ScaledSize)) {
                reader.setScaledSize(wanted);
            }
        }
        if (!reader.scaledSize().isValid() && fullBytes > qint64(kAllocationLimitMB) << 20) {
            return Failure{QStringLiteral("picture too large to decode: %1 x %2 pixels")
                               .arg(stored.width())
                               .arg(stored.height())};
        }
    }

    QImage image = reader.read();
    if (image.isNull())
        return Failure{reader.errorString()};
    if (sizes.largest.isValid()) {
        const QSize shown = image.size().boundedTo(sizes.largest);
        if (shown != image.size())
            image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The sizes ahead are scaled before the picture is packed, and are small: they stay as Qt
    // draws fastest.
    std::vector<QImage> ahead;
    for (const QSize size : sizes.ahead) {
        const bool made = size == image.size() ||
                          std::any_of(ahead.begin(), ahead.end(),
                                      [size](const QImage& other) { return other.size() == size; });
        if (!made && !size.isEmpty())
            ahead.push_back(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return Picture(forKeeping(std::move(image)), std::move(ahead));
}

Outcome<Picture> loadPicture(const QString& path) {
    return loadPicture(path, pictureSizesForScreens());
}

} // namespace services
