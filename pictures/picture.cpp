#include "pictures/picture.h"

#include "files/regularfile.h"
#include "pictures/jpegscaled.h"
#include "pictures/picturefile.h"
#include "pictures/pngscaled.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>

namespace pictures {

namespace {

// What one decode may allocate for the whole picture, in the format its reader decodes to, so
// that a file declaring enormous dimensions fails at its header instead of taking gigabytes.
// Scaled reading keeps every real photo far below it; a picture that has to be decoded whole (a
// GIF, a BMP, an interlaced PNG) gets up to 100 megapixels in 32 bits.
constexpr qint64 kWholeDecodeBytes = 400LL << 20;
// Qt's own allocation limit counts four bytes a pixel whatever the format decoded to; for
// pictures whose size the header does not tell, it is the only bound.
constexpr int kAllocationLimitMB = int(kWholeDecodeBytes >> 20);
// A picture that can be read scaled is read so once its full decode would take more than this:
// JPEG always (the decoder scales in the DCT, far faster), PNG only then (scaled reading saves
// its memory but is slower than decoding in full and scaling once). Whole decodes larger than
// this share kWholeDecodeBytes, so that together they stay within it: one that would exceed it
// waits for the others to end.
constexpr qint64 kFullDecodeBytes = 64LL << 20;
// No camera makes more pixels than this (the largest make about 150 megapixels). A picture that
// declares more is refused from its header, before anything is decoded.
constexpr qint64 kMaxPixels = 200'000'000;
// Views show a picture at two or three sizes (an icon, an enlarged icon, the preview).
constexpr size_t kKeptSizes = 4;

qint64 decodedBytes(QSize size, QImage::Format format) {
    const int bits =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

// The decodes whose decoder keeps a buffer of its own (PictureFile::decoderBytes) share
// kDecoderMemoryBudget, in MiB: one that would exceed it waits for the others to end.
QSemaphore& decoderMemory() {
    static QSemaphore budget(int(kDecoderMemoryBudget >> 20));
    return budget;
}

QSemaphore& wholeDecodeMemory() {
    static QSemaphore budget(int(kWholeDecodeBytes >> 20));
    return budget;
}

bool isJpeg(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

// A size in eighths of the stored one, rounded down as the size asked of Qt's reader always was.
QSize eighthsOf(QSize stored, int eighths) {
    return {stored.width() * eighths / 8, stored.height() * eighths / 8};
}

// The scale, in eighths, at which to decode a JPEG. libjpeg-turbo decodes fast (in SIMD) only at
// 1/8, 1/4, 1/2 and all of the stored size: the smallest of those still as large as `wanted` is
// decoded, and scaled the rest of the way after. Any other scale costs up to four times as much
// (7/8 of 640 x 480: 8 ms instead of 2).
int jpegEighths(QSize stored, QSize wanted) {
    for (const int eighths : {1, 2, 4}) {
        const QSize size = eighthsOf(stored, eighths);
        if (size.width() >= wanted.width() && size.height() >= wanted.height())
            return eighths;
    }
    return 8;
}

// Turns a picture as its file's EXIF orientation says, as Qt's reader does when it turns what it
// reads: mirrored first, then a quarter turn, except that the transposition (mirrored and turned
// left) is one turn to the left.
QImage upright(QImage image, QImageIOHandler::Transformations turn) {
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        return image.transformed(QTransform().rotate(90));
    return image;
}

// A picture is kept for as long as the menu runs: in three bytes a pixel, a quarter less than
// Qt's 32-bit formats (drawing the preview converts it on the fly, a fraction of a
// millisecond), or in 32 premultiplied where there is alpha.
QImage forKeeping(QImage image) {
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888;
    return image.format() == format ? image : std::move(image).convertToFormat(format);
}

// Scaling a 1-bit or indexed picture picks pixels instead of averaging them (flat art turns to
// hatching), so a picture is turned into 32 bits before it is scaled. Large pictures arrive in
// 32 bits already: the reader scales them.
QImage forScaling(QImage image) {
    if (image.depth() == 32)
        return image;
    return std::move(image).convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// The picture smoothly scaled to size. Qt scales only 32-bit pictures smoothly in place and
// turns any other into a whole 32-bit copy first (400 MB for a grey picture of 100 megapixels),
// so such a picture is converted and narrowed a band of rows at a time, then shortened.
QImage smoothlyScaled(const QImage& image, QSize size) {
    if (image.depth() == 32)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage narrowed(size.width(), image.height(), format);
    if (narrowed.isNull())
        return {};
    const int bandRows = std::max(1, (4 << 20) / std::max(1, 4 * image.width()));
    for (int top = 0; top < image.height(); top += bandRows) {
        const int rows = std::min(bandRows, image.height() - top);
        const QImage band =
            image.copy(0, top, image.width(), rows)
                .convertToFormat(format)
                .scaled(size.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < rows; ++y)
            std::memcpy(narrowed.scanLine(top + y), band.constScanLine(y),
                        size_t(4) * size.width());
    }
    return narrowed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

Picture::Picture(QImage image, std::vector<QImage> ahead) {
    const QSize size = image.size();
    const qint64 key = image.cacheKey();
    m_data = std::make_shared<Data>(Data{std::move(image), {}, size, key, std::move(ahead)});
}

Picture::Picture(HalfColourImage photo, std::vector<QImage> ahead) {
    // A photo has no image of its own to name it: its keys count down from -1, where no image's
    // key lies.
    static std::atomic<qint64> photos = 0;
    const QSize size = photo.size();
    m_data = std::make_shared<Data>(Data{{}, std::move(photo), size, -++photos, std::move(ahead)});
}

QImage Picture::image() const {
    if (!m_data)
        return {};
    return m_data->photo.isNull() ? m_data->image : m_data->photo.toImage();
}

QImage Picture::scaled(QSize size) const {
    if (isNull() || size == m_data->size)
        return image();
    std::vector<QImage>& kept = m_data->kept;
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [size](const QImage& image) { return image.size() == size; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        return kept.front();
    }
    kept.insert(kept.begin(),
                image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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

namespace {

// Whether a decoded picture is kept as a photo (HalfColourImage) or pixel for pixel.
enum class Kind { Drawing, Photo };

// The decoded picture as it is kept: no larger than `sizes.largest`, with the sizes ahead made.
// A JPEG is kept as a photo: it has kept its colours at half the resolution of its brightness
// already, and every entry of a menu of photos holds one. Any other picture may be a drawing,
// whose one-pixel lines of colour stay exact.
files::Outcome<Picture> keep(QImage image, const PictureSizes& sizes, Kind kind = Kind::Drawing) {
    if (sizes.largest.isValid()) {
        const QSize shown = image.size().boundedTo(sizes.largest);
        if (shown != image.size())
            image = smoothlyScaled(image, shown);
        if (image.isNull())
            return files::Failure{QStringLiteral("out of memory while scaling")};
    }
    image = forScaling(std::move(image));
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
    if (kind == Kind::Photo && !image.hasAlphaChannel())
        return Picture(HalfColourImage(image), std::move(ahead));
    return Picture(forKeeping(std::move(image)), std::move(ahead));
}

files::Outcome<Picture> load(const QString& path, const PictureSizes& sizes) {
    const files::Outcome<std::unique_ptr<QFile>> file = files::openRegularFile(path);
    if (!file.ok())
        return files::Failure{file.reason()};
    const files::Outcome<PictureFile> refined = pictureFile(*file.value());
    if (!refined.ok())
        return files::Failure{refined.reason()};
    const PictureFile& prepared = refined.value();
    const int decoderMiB = int((prepared.decoderBytes + (1 << 20) - 1) >> 20);
    decoderMemory().acquire(decoderMiB);
    const auto releaseDecoderMemory =
        qScopeGuard([decoderMiB] { decoderMemory().release(decoderMiB); });

    // Qt keeps one allocation limit for the whole process.
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMB);
        return true;
    }();
    QImageReader reader(prepared.device.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);

    // The header tells the size; nothing is decoded yet.
    const QSize stored = reader.size();
    int jpegScale = 8;
    int wholeMiB = 0;
    if (stored.isValid()) {
        if (qint64(stored.width()) * stored.height() > kMaxPixels) {
            return files::Failure{QStringLiteral("picture too large: %1 x %2 pixels")
                                      .arg(stored.width())
                                      .arg(stored.height())};
        }
        // The decoder scales before it turns the picture upright.
        const bool sideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = sideways ? stored.transposed() : stored;
        const QSize shown = sizes.largest.isValid() ? upright.boundedTo(sizes.largest) : upright;
        const QImage::Format format = reader.imageFormat();
        const qint64 fullBytes = decodedBytes(stored, format);
        if (shown != upright) {
            const QSize wanted = sideways ? shown.transposed() : shown;
            // Qt's PNG reader scales while reading only what it decodes to 32 bits; asked to
            // scale anything else, it decodes it whole, then makes a 32-bit copy to scale.
            const bool qtScalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize) &&
                                              !prepared.decodedWhole &&
                                              QImage::toPixelFormat(format).bitsPerPixel() == 32;
            if (isJpeg(reader.format())) {
                jpegScale = jpegEighths(stored, wanted);
                if (jpegScale != 8)
                    reader.setScaledSize(eighthsOf(stored, jpegScale));
            } else if (fullBytes > kFullDecodeBytes && qtScalesWhileReading) {
                reader.setScaledSize(wanted);
            } else if (fullBytes > kFullDecodeBytes && reader.format() == "png" &&
                       !prepared.decodedWhole && !sideways) {
                files::Outcome<QImage> image = readPngScaled(*prepared.device, wanted);
                if (!image.ok())
                    return files::Failure{image.reason()};
                return keep(std::move(image).value(), sizes);
            }
        }
        if (!reader.scaledSize().isValid() && fullBytes > kWholeDecodeBytes) {
            return files::Failure{QStringLiteral("picture too large to decode: %1 x %2 pixels")
                                      .arg(stored.width())
                                      .arg(stored.height())};
        }
        if (!reader.scaledSize().isValid() && fullBytes > kFullDecodeBytes)
            wholeMiB = int((fullBytes + (1 << 20) - 1) >> 20);
    }
    wholeDecodeMemory().acquire(wholeMiB);
    const auto releaseWholeDecodeMemory =
        qScopeGuard([wholeMiB] { wholeDecodeMemory().release(wholeMiB); });

    // Asked after the read, the reader no longer knows the format.
    const Kind kind = isJpeg(reader.format()) ? Kind::Photo : Kind::Drawing;
    QImage image;
    if (const auto* inMemory = qobject_cast<const QBuffer*>(prepared.device.get());
        kind == Kind::Photo && inMemory)
        image = upright(readJpegScaled(inMemory->data(), jpegScale), reader.transformation());
    if (image.isNull())
        image = reader.read();
    if (image.isNull())
        return files::Failure{reader.errorString()};
    return keep(std::move(image), sizes, kind);
}

} // namespace

files::Outcome<Picture> loadPicture(const QString& path, const PictureSizes& sizes) {
    if (path.isEmpty())
        return {};
    // Decoders allocate as the file tells them to; what they cannot have fails the picture, and
    // nothing of it reaches the caller: the menu goes on with the next picture.
    try {
        return load(path, sizes);
    } catch (const std::bad_alloc&) {
        return files::Failure{QStringLiteral("out of memory while decoding")};
    } catch (const std::exception& e) {
        return files::Failure{QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return files::Failure{QStringLiteral("the decoder failed")};
    }
}

files::Outcome<Picture> loadPicture(const QString& path) {
    return loadPicture(path, pictureSizesForScreens());
}

} // namespace pictures
