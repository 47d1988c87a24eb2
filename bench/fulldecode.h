#pragma once

// The menu's pictures as they were before they were decoded scaled and in parallel: each one
// decoded in full when the loader takes it, one after the other, and scaled by the views that
// show it. The benchmarks and the test that the loader sees no difference use it.

#include "services/picturecache.h"
#include "services/regularfile.h"

#include <QFile>
#include <QImageReader>

class FullDecode : public services::PictureSource {
public:
    void plan(const QString&) override {}

    services::PictureLoad take(const QString& path) override {
        if (path.isEmpty())
            return {};
        QString error;
        const std::unique_ptr<QFile> file = services::openRegularFile(path, &error);
        if (!file)
            return {services::Picture(), error};
        QImageReader reader(file.get());
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            return {services::Picture(), reader.errorString()};
        return {services::Picture(std::move(image)), QString()};
    }
};
