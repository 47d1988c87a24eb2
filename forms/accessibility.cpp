#include "forms/accessibility.h"

#include "forms/controls.h"
#include "forms/imageview.h"

#include <QAccessibleWidget>

namespace forms {

namespace {

ImageArray* arrayIn(const PictureBox* box) {
    if (!box->client())
        return nullptr;
    return box->client()->findChild<ImageArray*>(QString(), Qt::FindDirectChildrenOnly);
}

// The elements that the list shows: every one created and not hidden, in index order.
QList<ImageView*> listedElements(const ImageArray* array) {
    QList<ImageView*> listed;
    for (int i = 0; i < array->count(); ++i) {
        ImageView* view = array->element(i);
        if (view && !view->isHidden())
            listed << view;
    }
    return listed;
}

// A panel: a plain pane, or, once it holds an image array, a list whose items are the array's
// elements, with the current element as its focused child. Qt keeps an interface for as long
// as its widget lives, so the array is looked for on every question, not once.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(PictureBox* box)
        : QAccessibleWidget(box, QAccessible::Pane) {}

    QAccessible::Role role() const override {
        return array() ? QAccessible::List : QAccessibleWidget::role();
    }

    int childCount() const override {
        const ImageArray* icons = array();
        return icons ? int(listedElements(icons).size()) : QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override {
        const ImageArray* icons = array();
        return icons ? QAccessible::queryAccessibleInterface(listedElements(icons).value(index))
                     : QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const ImageArray* icons = array();
        if (!icons)
            return QAccessibleWidget::indexOfChild(child);
        return child ? int(listedElements(icons).indexOf(child->object())) : -1;
    }

    QAccessibleInterface* focusChild() const override {
        if (const ImageArray* icons = array()) {
            if (ImageView* current = icons->element(icons->current()))
                return QAccessible::queryAccessibleInterface(current);
        }
        return QAccessibleWidget::focusChild();
    }

private:
    ImageArray* array() const { return arrayIn(static_cast<PictureBox*>(widget())); }
};

// An element of an image array: an item of its panel's list, selected and focused while it is
// the array's current element.
class ImageItemAccessible : public QAccessibleWidget {
public:
    explicit ImageItemAccessible(ImageView* view)
        : QAccessibleWidget(view, QAccessible::ListItem) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view()->parentWidget()->parentWidget());
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.focusable = true;
        const ImageArray* array = view()->array();
        const bool current = array && array->current() == view()->index();
        state.selected = current;
        state.focused = current;
        // Icons parked above or below the panel are out of sight.
        if (!view()->parentWidget()->rect().intersects(view()->geometry()))
            state.offscreen = true;
        return state;
    }

private:
    ImageView* view() const { return static_cast<ImageView*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("forms::ImageView")) {
        auto* view = static_cast<ImageView*>(object);
        if (view->array() && view->parentWidget() && view->parentWidget()->parentWidget())
            return new ImageItemAccessible(view);
    } else if (className == QLatin1String("forms::PictureBox")) {
        return new PanelAccessible(static_cast<PictureBox*>(object));
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace forms
