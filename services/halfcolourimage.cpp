/*
 * Stores an image in YCoCg-R lifting form: 8-bit luma for every pixel, and the two colour
 * differences averaged over each 2 x 2 block, a quarter of the samples. The constructor computes
 * luma per pixel and sums colour per block; toImage spreads each block's colour over its pixels
 * and inverts the lifting row by row.
 */
#include "services/halfcolourimage.h"

#include <algorithm>

namespace services {

namespace {

// Rounds up, so an odd width or height gets a last colour column or row of its own: 5 gives 3.
int halfUp(int n) {
    return (n + 1) / 2;
}

// The mean of `count` values, rounded to the nearest (halves away from zero), so that equal
// values give themselves back.
std::int16_t roundedMean(int sum, int count) {
    // Example: a sum of -6 over 4 gives -((6 + 2) / 4) = -2, the mirror of 6 giving 2.
    return std::int16_t(sum >= 0 ? (sum + count / 2) / count : -((-sum + count / 2) / count));
}

// One row back to red, green and blue. Written in 16-bit lanes without branches so that the
// compiler turns it into vector code: this is what every paint of a photo costs.
void expandRow(const std::uint8_t* luma, const std::int16_t* co, const std::int16_t* cg,
               std::uint32_t* out, int width) {
    // Clamps to 0..255 before widening, since averaged colours can push a channel out of range.
    const auto byte = [](std::int16_t v) {
        return std::uint32_t(
            std::uint16_t(std::min<std::int16_t>(std::max<std::int16_t>(v, 0), 255)));
    };
    for (int x = 0; x < width; ++x) {
        // Undoes the forward lifting in reverse order: t, then blue, red as blue plus co, green as
        // cg plus t; alpha is set opaque.
        const auto t = std::int16_t(luma[x] - (cg[x] >> 1));
        const auto blue = std::int16_t(t - (co[x] >> 1));
        out[x] = 0xFF000000u | byte(std::int16_t(blue + co[x])) << 16 |
                 byte(std::int16_t(cg[x] + t)) << 8 | byte(blue);
    }
}

} // namespace

HalfColourImage::HalfColourImage(const QImage& image) {
    if (image.isNull())
        return;
    // RGB32 gives one QRgb per pixel for the scan-line reads below; a failed conversion leaves the
    // object empty.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return;
    const int width = rgb.width();
    const int height = rgb.height();
    const int colourWidth = halfUp(width);
    m_luma.resize(size_t(width) * size_t(height));
    m_co.resize(size_t(colourWidth) * size_t(halfUp(height)));
    m_cg.resize(m_co.size());
    std::vector<int> coSums(static_cast<size_t>(colourWidth));
    std::vector<int> cgSums(static_cast<size_t>(colourWidth));
    for (int top = 0; top < height; top += 2) {
        std::fill(coSums.begin(), coSums.end(), 0);
        std::fill(cgSums.begin(), cgSums.end(), 0);
        // The last pair of an odd height has one row.
        const int rows = std::min(2, height - top);
        for (int y = top; y < top + rows; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            std::uint8_t* luma = m_luma.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const int co = qRed(line[x]) - qBlue(line[x]);
                // Forward lifting with the same shifts as expandRow, so a pixel's own co and cg
                // give back its exact colour; luma stays within 0..255.
                const int t = qBlue(line[x]) + (co >> 1);
                const int cg = qGreen(line[x]) - t;
                luma[x] = std::uint8_t(t + (cg >> 1));
                coSums[size_t(x / 2)] += co;
                cgSums[size_t(x / 2)] += cg;
            }
        }
        const size_t at = size_t(top / 2) * size_t(colourWidth);
        for (int cx = 0; cx < colourWidth; ++cx) {
            // Pixels summed: 4 inside, 2 at an odd last column or a single last row, 1 where both
            // meet.
            const int count = rows * std::min(2, width - 2 * cx);
            m_co[at + size_t(cx)] = roundedMean(coSums[size_t(cx)], count);
            m_cg[at + size_t(cx)] = roundedMean(cgSums[size_t(cx)], count);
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
        // Colours are unpacked on the even row of each pair and reused for the odd one.
        if (y % 2 == 0) {
            const size_t at = size_t(y / 2) * size_t(colourWidth);
            for (size_t cx = 0; cx < size_t(colourWidth); ++cx) {
                // One value per pixel; the spare entry past an odd width is never read.
                co[2 * cx] = co[2 * cx + 1] = m_co[at + cx];
                cg[2 * cx] = cg[2 * cx + 1] = m_cg[at + cx];
            }
        }
        // Writes straight into the scan line, one 32-bit 0xAARRGGBB value per pixel in RGB32.
        expandRow(m_luma.data() + size_t(y) * size_t(width), co.data(), cg.data(),
                  reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width);
    }
    return image;
}

} // namespace services
