#pragma once

#include <QImage>
#include <QString>

namespace forms {

// A loaded picture. Cheap to copy (QImage shares its data), so one view can hand its picture to
// another without reading the file again. A null picture is the empty picture.
class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image)
        : m_image(std::move(image)) {}

    bool isNull() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    qint64 cacheKey() const { return m_image.cacheKey(); }

private:
    QImage m_image;
};

struct PictureLoad {
    Picture picture;
    QString error; // empty when the load succeeded

    bool ok() const { return error.isEmpty(); }
};

// Loads the picture at path. The format is decided from the content, not the name. The empty
// path gives the empty picture; a missing file, a directory, anything that is not a regular
// file, or a file that is not a readable picture fails with a reason.
PictureLoad loadPicture(const QString& path);

// The built-in picture that the first icon shows before any menu is read.
Picture placeholderPicture();

} // namespace forms
