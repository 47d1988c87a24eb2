#pragma once

// The menu's pictures as they were before they were decoded scaled and in parallel: each one
// decoded in full when the loader takes it, one after the other, and scaled by the views that
// show it. The benchmarks and the test that the loader sees no difference use it.

#include "files/regularfile.h"
#include "pictures/picturecache.h"

#include <QFile>
#include <QImageReader>

class FullDecode : public services::PictureSource {
public:
    void plan(const QString&) override {}

    services::Outcome<services::Picture> take(const QString& path) override {
        if (path.isEmpty())
            return {};
        const services::Outcome<std::unique_ptr<QFile>> file = services::openRegularFile(path);
        if (!file.ok())
            return services::Failure{file.reason()};
        QImageReader reader(file.value().get());
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            return services::Failure{reader.errorString()};
        return services::Picture(std::move(image));
    }
};
