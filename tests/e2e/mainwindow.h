#pragma once

// The menu's main window as the end-to-end suites see it on their X servers: its title, its
// layout in pixels from the top-left corner of its client area (the same on Linux and under
// Wine at 96 dots per inch), and a colour per entry for the pictures that tell icons apart.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The screen that every suite's X server has, on which the window centres.
constexpr QSize kScreenSize(1024, 768);

inline const QString kTitle = QStringLiteral("Tavelin v1.0");

constexpr QSize kClientSize(636, 514);
// The white panel inside its 2-pixel border, where the icons live.
constexpr QRect kStrip(2, 26, 64, 479);
constexpr QRect kScrollBar(72, 24, 17, 481);
// The program's name, above the black panel.
constexpr QRect kName(88, 8, 529, 17);
// The black panel inside its border, and the preview picture in it.
constexpr QRect kPreviewPanel(98, 26, 528, 483);
constexpr QRect kPreview(106, 34, 513, 393);
constexpr QRect kInstall(562, 490, 57, 17);

// Icons stand 120 twips from the strip's left edge and 700 twips apart from 100 twips down,
// at 15 twips a pixel: 40 pixels square, 47 while hovered, growing right and down.
// An icon's edges are rounded to pixels, not its size: enlarged, it reaches exactly to the top of
// the next icon, and is 46 or 47 pixels tall by where it lies.
inline QRect iconAtTwipTop(int twipTop, bool hovered = false) {
    const int side = hovered ? 700 : 600;
    const int top = qRound(twipTop / 15.0);
    const int bottom = qRound((twipTop + side) / 15.0);
    const int right = qRound((120 + side) / 15.0);
    return {kStrip.left() + 8, kStrip.top() + top, right - 8, bottom - top};
}

// The icon of an entry while the strip is not scrolled.
inline QRect icon(int index, bool hovered = false) {
    return iconAtTwipTop(700 * index + 100, hovered);
}

// A colour per entry, far apart in hue from its neighbours; none is grey, so none is the white
// panel, the black one or a grey default picture.
inline QRgb entryColor(int index) {
    return QColor::fromHsv(index * 137 % 360, 200, 230).rgb();
}
