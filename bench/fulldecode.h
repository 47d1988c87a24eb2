#pragma once

// The menu's pictures as they were before they were decoded scaled and in parallel: each one
// decoded in full when the loader takes it, one after the other, and scaled by the views that
// show it. The benchmarks and the test that the loader sees no difference use it.

#include "files/regularfile.h"
#include "pictures/picturecache.h"

#include <QFile>
#include <QImageReader>

class FullDecode : public pictures::PictureSource {
public:
    void plan(const QString&) override {}

    files::Outcome<pictures::Picture> take(const QString& path) override {
        if (path.isEmpty())
            return {};
        const files::Outcome<std::unique_ptr<QFile>> file = files::openRegularFile(path);
        if (!file.ok())
            return files::Failure{file.reason()};
        QImageReader reader(file.value().get());
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            return files::Failure{reader.errorString()};
        return pictures::Picture(std::move(image));
    }
};
