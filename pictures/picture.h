#pragma once

#include "files/outcome.h"
#include "pictures/halfcolourimage.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace pictures {

// A loaded picture. Cheap to copy (copies share the image and the sizes made of it), so one view
// can hand its picture to another without reading the file again. A null picture is the empty
// picture.
class Picture {
public:
    Picture() = default;
    // `ahead` holds the picture already scaled to sizes that views will show it at.
    explicit Picture(QImage image, std::vector<QImage> ahead = {});
    // A photo, kept in less memory; turned back into pixels where it is shown at its own size.
    explicit Picture(HalfColourImage photo, std::vector<QImage> ahead = {});

    bool isNull() const { return !m_data || m_data->size.isEmpty(); }
    QSize size() const { return m_data ? m_data->size : QSize(); }
    // Whether it is kept as a photo (HalfColourImage).
    bool isPhoto() const { return m_data && !m_data->photo.isNull(); }
    // The picture at its own size: for a photo, made anew at every call.
    QImage image() const;
    // The same for every copy of a picture, and different between pictures.
    qint64 cacheKey() const { return m_data ? m_data->key : 0; }

    // The picture stretched to exactly this size in device pixels. The last few sizes asked for
    // are kept with the picture, for every view that shows it, so that repainting a view never
    // scales the picture again. GUI thread only.
    QImage scaled(QSize size) const;
    // The sizes kept, the most recently used first.
    QList<QSize> keptSizes() const;

private:
    struct Data {
        QImage image;
        HalfColourImage photo;
        QSize size;
        qint64 key;
        std::vector<QImage> kept;
    };
    std::shared_ptr<Data> m_data;
};

// Every picture is shown at most as large as the preview: 7695 × 5895 twips, in logical pixels.
inline constexpr QSize kLargestShownSize(513, 393);

// The device-pixel sizes that a picture is decoded for. It is decoded straight to `largest`
// (per dimension, and never larger than the picture itself), since it is only ever shown
// stretched to that size or smaller; each of `ahead` is made from that at load time.
struct PictureSizes {
    QSize largest;
    QList<QSize> ahead;

    bool operator==(const PictureSizes&) const = default;
};

// kLargestShownSize and each of the logical sizes `ahead` in device pixels of the sharpest
// screen: pictures can be shown on any of them. Without a GUI application, one device pixel a
// logical pixel. GUI thread only.
PictureSizes pictureSizesForScreens(const QList<QSize>& ahead = {});

// Loads the picture at path. The format is decided from the content, not the name, and the
// picture is turned upright by its own orientation (EXIF). The empty path gives the empty
// picture; a missing file, a directory, anything that is not a regular file, a file that is not
// a readable picture, one larger than any real picture file, one that declares more pixels than
// any real photo holds, or one whose decoder would need more than the bounds in picturefile.h
// fails with a reason; so does a decode that throws, and nothing is thrown. Safe on any thread.
files::Outcome<Picture> loadPicture(const QString& path, const PictureSizes& sizes);
// The same, for pictureSizesForScreens(). GUI thread only.
files::Outcome<Picture> loadPicture(const QString& path);

} // namespace pictures
