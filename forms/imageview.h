#pragma once

#include "forms/twips.h"
#include "services/picture.h"

#include <QObject>
#include <QWidget>

#include <vector>

namespace forms {

// A view that stretches its picture to fill itself exactly, whatever the picture's proportions.
// The picture keeps what it has been scaled to (Picture::scaled), so repaints never rescale it.
class ImageView : public TwipControl<QWidget> {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr, int index = 0);

    int index() const { return m_index; }
    const services::Picture& picture() const { return m_picture; }
    void setPicture(const services::Picture& picture);

signals:
    // Pointer position in twips inside the view.
    void mouseMoved(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, float x,
                    float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_index;
    services::Picture m_picture;
};

// An indexed array of image views that share a container. Element 0 is made with the array;
// further elements are created on demand as hidden copies of element 0's current settings.
class ImageArray : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxElements = 256;

    explicit ImageArray(QWidget* container);

    // The element with this index, or null if it has not been created.
    ImageView* element(int index) const;
    // Creates element index. Fails (returns null) when the index is outside 0 to 255 or the
    // element exists already.
    ImageView* create(int index);
    int count() const;

signals:
    void mouseMoved(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, float x,
                    float y);

private:
    ImageView* makeElement(int index);

    QWidget* m_container;
    std::vector<ImageView*> m_elements; // owned by m_container
};

// The built-in picture that the first icon shows before any menu is read.
services::Picture placeholderPicture();

} // namespace forms
