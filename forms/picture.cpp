/*
 * Loads pictures from regular files only and reports the reason for any failure. The built-in
 * placeholder is decoded once and then shared by every copy.
 */
#include "picture.h"
#include "regularfile.h"

#include <QFile>
#include <QImageReader>

namespace forms {

PictureLoad loadPicture(const QString& path) {
    if (path.isEmpty())
        return {};

    QString error;
    const std::unique_ptr<QFile> file = openRegularFile(path, &error);
    if (!file)
        return {Picture(), error};

    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    // Orientation stored in the file, such as EXIF rotation, is applied to the decoded image.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {Picture(), reader.errorString()};
    return {Picture(std::move(image)), QString()};
}

Picture placeholderPicture() {
    static const Picture placeholder = [] {
        QImageReader reader(QStringLiteral(":/forms/placeholder.jpg"));
        return Picture(reader.read());
    }();
    return placeholder;
}

} // namespace forms
