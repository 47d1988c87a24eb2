/*
 * Image views paint a picture scaled to their device-pixel size and report pointer moves in twips.
 * An ImageArray makes and indexes them in one container, copies new ones from element 0, and tells
 * assistive tools which element is current.
 */
#include "forms/imageview.h"

#include "forms/accessibility.h"

#include <QAccessible>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace forms {

ImageView::ImageView(QWidget* parent, int index, ImageArray* array)
    : TwipControl<QWidget>(parent)
    , m_index(index)
    , m_array(array) {
    // Hovering selects, so moves must arrive with no button held.
    setMouseTracking(true);
}

void ImageView::setPicture(const pictures::Picture& picture) {
    m_picture = picture;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // For a 100 by 50 view at ratio 2, the picture is scaled to 200 by 100 and drawn into the 100
    // by 50 logical rect, so each image pixel lands on one device pixel.
    const QSize deviceSize = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // Drawn one image pixel to one device pixel: a copy, no scaling.
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), m_picture.scaled(deviceSize));
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Logical pixels become twips at 15 to a pixel, so a pointer 10 pixels in is reported as 150.
    emit mouseMoved(m_index, event->buttons(), event->modifiers(), pixelsToTwips(pos.x()),
                    pixelsToTwips(pos.y()));
}

ImageArray::ImageArray(QWidget* container)
    : QObject(container)
    , m_container(container) {
    installAccessibility();
    makeElement(0);
}

ImageView* ImageArray::element(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_elements[static_cast<size_t>(index)];
}

ImageView* ImageArray::create(int index) {
    if (index < 0 || index >= kMaxElements || element(index))
        return nullptr;
    // The constructor makes element 0, so front() is always a view to copy from.
    const ImageView* first = m_elements.front();
    ImageView* view = makeElement(index);
    view->setTwipGeometry(first->twipGeometry());
    view->setPicture(first->picture());
    view->hide();
    return view;
}

int ImageArray::count() const {
    return static_cast<int>(m_elements.size());
}

void ImageArray::setCurrent(int index) {
    if (index == m_current)
        return;
    ImageView* previous = element(m_current);
    // An index with no element makes the current one -1, so only the loss of the previous element
    // is announced.
    m_current = element(index) ? index : -1;
    if (previous) {
        QAccessible::State changed;
        changed.selected = true;
        changed.focused = true;
        QAccessibleStateChangeEvent event(previous, changed);
        QAccessible::updateAccessibility(&event);
    }
    if (ImageView* now = element(m_current)) {
        QAccessibleEvent focus(now, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

ImageView* ImageArray::makeElement(int index) {
    // Creating index 5 while only 0 exists grows the vector to six, with nulls at 1 to 4. So
    // count() is one past the highest index made, not the number of elements made.
    if (m_elements.size() <= static_cast<size_t>(index))
        m_elements.resize(static_cast<size_t>(index) + 1, nullptr);
    auto* view = new ImageView(m_container, index, this);
    view->setObjectName(QStringLiteral("Image1_%1").arg(index));
    view->setAccessibleName(QStringLiteral("Program picture %1").arg(index + 1));
    // Image views lie beneath the panels, bars and buttons that share their container.
    view->lower();
    connect(view, &ImageView::mouseMoved, this, &ImageArray::mouseMoved);
    m_elements[static_cast<size_t>(index)] = view;
    return view;
}

pictures::Picture placeholderPicture() {
    static const pictures::Picture placeholder = [] {
        QImageReader reader(QStringLiteral(":/forms/placeholder.jpg"));
        return pictures::Picture(reader.read());
    }();
    return placeholder;
}

} // namespace forms
