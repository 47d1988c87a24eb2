#pragma once

#include "forms/twips.h"
#include "pictures/picture.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace forms {

class ImageArray;

// A view that stretches its picture to fill itself exactly, whatever the picture's proportions.
// The picture keeps what it has been scaled to (Picture::scaled), so repaints never rescale it.
class ImageView : public TwipControl<QWidget> {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr, int index = 0, ImageArray* array = nullptr);

    int index() const { return m_index; }
    // The array that the view is an element of; null for a view of its own.
    ImageArray* array() const { return m_array.data(); }
    const pictures::Picture& picture() const { return m_picture; }
    void setPicture(const pictures::Picture& picture);

signals:
    // Pointer position in twips inside the view.
    void mouseMoved(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, float x,
                    float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_index;
    QPointer<ImageArray> m_array; // the array goes before its elements, which its container owns
    pictures::Picture m_picture;
};

// An indexed array of image views that share a container. Element 0 is made with the array;
// further elements are created on demand as hidden copies of element 0's current settings.
//
// Assistive tools see the array as the items of a list (the container's panel), named and
// described by each element's accessible name and description; the current element is the
// list's selected and focused item.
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

    // The element that assistive tools see as selected and focused, -1 for none. A change is
    // announced to them: the new element takes the accessible focus.
    int current() const { return m_current; }
    void setCurrent(int index);

signals:
    void mouseMoved(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, float x,
                    float y);

private:
    ImageView* makeElement(int index);

    QWidget* m_container;
    std::vector<ImageView*> m_elements; // owned by m_container
    int m_current = -1;
};

// The built-in picture that the first icon shows before any menu is read.
pictures::Picture placeholderPicture();

} // namespace forms
