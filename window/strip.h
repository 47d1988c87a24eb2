#pragma once

#include "forms/twips.h"

#include <QList>
#include <QSize>

// The strip of icons in Picture1, in twips. Icon i's place is kIconMargin + i * kIconPitch from
// the top of the strip, which the scroll bar moves; an icon is kIconSize square, and
// kSelectedIconSize while its entry is selected, when it reaches exactly to the next icon's top.
namespace strip {

inline constexpr float kIconSize = 600;
inline constexpr float kSelectedIconSize = 700;
inline constexpr int kIconPitch = 700;
inline constexpr int kIconMargin = 100;
// The left edge of every icon, from the layout of the first one.
inline constexpr float kIconLeft = 120;
// Icons that have left the panel are parked this far above its top or below its bottom, where
// even an enlarged icon is out of sight.
inline constexpr float kParkingDistance = 1000;

// Every size in pixels that an icon whose left edge lies at `left` takes, small and selected,
// wherever it lies in the strip: its edges are rounded to pixels, so its height in pixels
// depends on its top.
inline QList<QSize> iconPixelSizes(float left) {
    QList<QSize> sizes;
    for (const float side : {kIconSize, kSelectedIconSize}) {
        // Tops are whole twips, so fifteen of them meet every rounding there is.
        for (int top = 0; top < int(forms::kTwipsPerPixel); ++top) {
            const QSize size = forms::TwipRect{left, float(top), side, side}.toPixels().size();
            if (!sizes.contains(size))
                sizes << size;
        }
    }
    return sizes;
}

} // namespace strip
