#include "pictures/halfcolourimage.h"

#include <algorithm>
#include <cstddef>

namespace pictures {

namespace {

int halfUp(int n) {
    return (n + 1) / 2;
}

// The mean of `count` values, rounded to the nearest (halves away from zero), so that equal
// values give themselves back.
std::int16_t roundedMean(int sum, int count) {
    return std::int16_t(sum >= 0 ? (sum + count / 2) / count : -((-sum + count / 2) / count));
}

// One row back to red, green and blue. Written in 16-bit lanes without branches so that the
// compiler turns it into vector code: this is what every paint of a photo costs.
void expandRow(const std::uint8_t* luma, const std::int16_t* co, const std::int16_t* cg,
               std::uint32_t* out, int width) {
    const auto byte = [](std::int16_t v) {
        return std::uint32_t(
            std::uint16_t(std::min<std::int16_t>(std::max<std::int16_t>(v, 0), 255)));
    };
    for (int x = 0; x < width; ++x) {
        const auto t = std::int16_t(luma[x] - (cg[x] >> 1));
        const auto blue = std::int16_t(t - (co[x] >> 1));
        out[x] = 0xFF000000u | byte(std::int16_t(blue + co[x])) << 16 |
                 byte(std::int16_t(cg[x] + t)) << 8 | byte(blue);
    }
}

// The mean of four values, rounded as roundedMean rounds, without a division: for a negative
// sum, -((-sum + 2) / 4) is (sum + 1) >> 2.
std::int16_t meanOfFour(int sum) {
    return std::int16_t((sum + 2 - (sum < 0 ? 1 : 0)) >> 2);
}

// One row split into brightness and colour, a pixel at a time. Written without branches in
// 16-bit lanes, as expandRow is, so that the compiler turns it into vector code.
void splitRow(const QRgb* line, std::uint8_t* luma, std::int16_t* co, std::int16_t* cg, int width) {
    for (int x = 0; x < width; ++x) {
        const auto red = std::int16_t((line[x] >> 16) & 0xFF);
        const auto green = std::int16_t((line[x] >> 8) & 0xFF);
        const auto blue = std::int16_t(line[x] & 0xFF);
        const auto orange = std::int16_t(red - blue);
        const auto t = std::int16_t(blue + (orange >> 1));
        const auto purple = std::int16_t(green - t);
        luma[x] = std::uint8_t(t + (purple >> 1));
        co[x] = orange;
        cg[x] = purple;
    }
}

} // namespace

HalfColourImage::HalfColourImage(const QImage& image) {
    if (image.isNull())
        return;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return;
    const int width = rgb.width();
    const int height = rgb.height();
    const int colourWidth = halfUp(width);
    m_luma.resize(size_t(width) * size_t(height));
    m_co.resize(size_t(colourWidth) * size_t(halfUp(height)));
    m_cg.resize(m_co.size());
    // The colour of each pixel of a pair of rows, before each two by two pixels share theirs.
    std::vector<std::int16_t> colours(size_t(4) * size_t(width));
    const std::ptrdiff_t stride = width;
    std::int16_t* const co[2] = {colours.data(), colours.data() + stride};
    std::int16_t* const cg[2] = {colours.data() + 2 * stride, colours.data() + 3 * stride};
    const std::ptrdiff_t pairs = width / 2;
    for (int top = 0; top < height; top += 2) {
        const int rows = std::min(2, height - top);
        for (int row = 0; row < rows; ++row) {
            splitRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(top + row)),
                     m_luma.data() + size_t(top + row) * size_t(width), co[row], cg[row], width);
        }
        std::int16_t* const coOut = m_co.data() + size_t(top / 2) * size_t(colourWidth);
        std::int16_t* const cgOut = m_cg.data() + size_t(top / 2) * size_t(colourWidth);
        if (rows == 2) {
            for (std::ptrdiff_t cx = 0; cx < pairs; ++cx) {
                coOut[cx] = meanOfFour(co[0][2 * cx] + co[0][2 * cx + 1] + co[1][2 * cx] +
                                       co[1][2 * cx + 1]);
                cgOut[cx] = meanOfFour(cg[0][2 * cx] + cg[0][2 * cx + 1] + cg[1][2 * cx] +
                                       cg[1][2 * cx + 1]);
            }
        } else {
            for (std::ptrdiff_t cx = 0; cx < pairs; ++cx) {
                coOut[cx] = roundedMean(co[0][2 * cx] + co[0][2 * cx + 1], 2);
                cgOut[cx] = roundedMean(cg[0][2 * cx] + cg[0][2 * cx + 1], 2);
            }
        }
        if (width % 2 != 0) {
            const int x = width - 1;
            coOut[pairs] = roundedMean(co[0][x] + (rows == 2 ? co[1][x] : 0), rows);
            cgOut[pairs] = roundedMean(cg[0][x] + (rows == 2 ? cg[1][x] : 0), rows);
        }
    }
    m_size = rgb.size();
}

QImage HalfColourImage::toImage() const {
    if (isNull())
        return {};
    QImage image(m_size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int width = m_size.width();
    const int colourWidth = halfUp(width);
    // Each row's colours, one a pixel, shared by the two rows of a pair.
    std::vector<std::int16_t> co(static_cast<size_t>(2 * colourWidth));
    std::vector<std::int16_t> cg(static_cast<size_t>(2 * colourWidth));
    for (int y = 0; y < m_size.height(); ++y) {
        if (y % 2 == 0) {
            const size_t at = size_t(y / 2) * size_t(colourWidth);
            for (size_t cx = 0; cx < size_t(colourWidth); ++cx) {
                co[2 * cx] = co[2 * cx + 1] = m_co[at + cx];
                cg[2 * cx] = cg[2 * cx + 1] = m_cg[at + cx];
            }
        }
        expandRow(m_luma.data() + size_t(y) * size_t(width), co.data(), cg.data(),
                  reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width);
    }
    return image;
}

} // namespace pictures
