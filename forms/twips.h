#pragma once

#include <QRect>
#include <QWidget>

#include <cmath>

namespace forms {

// Every position and size is kept in twips (1/1440 inch) as single-precision values, exactly as
// set, and shown at 15 twips per logical pixel. Qt's device-pixel ratio takes it from there.
inline constexpr float kTwipsPerPixel = 15.0f;

inline int twipsToPixels(float twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline float pixelsToTwips(qreal pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel);
}

struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    // The edges are rounded to pixels, not the sizes: controls that meet in twips meet on the
    // screen, and a control's size in pixels can differ by one with its place.
    QRect toPixels() const {
        const int pixelLeft = twipsToPixels(left);
        const int pixelTop = twipsToPixels(top);
        return {pixelLeft, pixelTop, twipsToPixels(left + width) - pixelLeft,
                twipsToPixels(top + height) - pixelTop};
    }
};

// Gives a Qt widget a geometry in twips. What is set is what is read back: the loader and the
// scroll handler compare tops they read back, so the twips are never derived from pixels.
template <typename Widget> class TwipControl : public Widget {
public:
    using Widget::Widget;

    float twipLeft() const { return m_twips.left; }
    float twipTop() const { return m_twips.top; }
    float twipWidth() const { return m_twips.width; }
    float twipHeight() const { return m_twips.height; }
    TwipRect twipGeometry() const { return m_twips; }

    void setTwipLeft(float left) { m_twips.left = left, place(); }
    void setTwipTop(float top) { m_twips.top = top, place(); }
    void setTwipWidth(float width) { m_twips.width = width, place(); }
    void setTwipHeight(float height) { m_twips.height = height, place(); }
    void setTwipGeometry(const TwipRect& rect) { m_twips = rect, place(); }

protected:
    // Called after every change of the twip geometry, also while the widget is hidden (Qt sends
    // hidden widgets no resize event until they are shown).
    virtual void twipGeometryChanged() {}

private:
    void place() {
        this->setGeometry(m_twips.toPixels());
        twipGeometryChanged();
    }

    TwipRect m_twips;
};

} // namespace forms
