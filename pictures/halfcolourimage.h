#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace pictures {

// An opaque picture in two bytes a pixel instead of three: its brightness at every pixel and its
// colour once for each two by two pixels, as a JPEG keeps a photo. Brightness and colour are
// YCoCg-R, an integer form that turns back into exactly the red, green and blue it was made of,
// so an area of one colour comes back exactly; only where colour changes within two pixels is it
// blended. Turned back at every paint: it is quick (a tenth of a millisecond for the preview).
class HalfColourImage {
public:
    HalfColourImage() = default;
    // Any alpha the image has is dropped.
    explicit HalfColourImage(const QImage& image);

    bool isNull() const { return m_size.isEmpty(); }
    QSize size() const { return m_size; }
    // The picture in 32 bits a pixel (Format_RGB32).
    QImage toImage() const;

private:
    QSize m_size;
    std::vector<std::uint8_t> m_luma; // a byte a pixel
    std::vector<std::int16_t> m_co;   // orange against blue, one for each two by two pixels
    std::vector<std::int16_t> m_cg;   // green against purple, likewise
};

} // namespace pictures
