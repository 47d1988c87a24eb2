/*
 * Selects a menu entry when the pointer moves over its icon, and labels every icon for assistive
 * tools. Image1_MouseMove resets the other icons, enlarges the chosen one, and fills the preview
 * and text panels from the entry's name and description. It also records the pick in state.selprog
 * and makes it Image1's current icon. describeIcons reads the same progname and progdesc lists.
 */
#include "browse/hover.h"

#include "window/form1.h"
#include "window/strip.h"

#include <stdexcept>

void Image1_MouseMove(Form1& form, int index, Qt::MouseButtons, Qt::KeyboardModifiers, float,
                      float) {
    MenuState& state = form.state;
    forms::ImageView* selected = form.Image1->element(index);
    // A bad index throws before anything on the form changes, so the window keeps its previous
    // selection.
    if (!selected || !MenuState::isSlot(index))
        throw std::out_of_range("no icon " + std::to_string(index));

    form.Label3->hide();
    // The selected icon is skipped so that an icon that is already large keeps its size, and the
    // growth below does not run again.
    for (int i = 0; i < state.numprogs; ++i) {
        if (i == index)
            continue;
        forms::ImageView* icon = form.Image1->element(i);
        icon->setTwipHeight(strip::kIconSize);
        icon->setTwipWidth(strip::kIconSize);
    }
    // The icon grows through every size from small to large; it is not repainted in between.
    if (selected->twipHeight() < strip::kSelectedIconSize) {
        for (int size = int(strip::kIconSize); size <= int(strip::kSelectedIconSize); ++size) {
            selected->setTwipHeight(static_cast<float>(size));
            selected->setTwipWidth(static_cast<float>(size));
        }
    }
    form.Image2->setPicture(selected->picture());
    form.Image2->show();
    form.Label1->setBold(true);
    form.Label2->setText(state.progdesc[static_cast<size_t>(index)]);
    form.Label1->setText(state.progname[static_cast<size_t>(index)]);
    state.selprog = static_cast<qint16>(index);
    form.Command1->show();
    // Assistive tools hear which entry is selected and what INSTALL starts.
    form.Command1->setAccessibleDescription(
        QObject::tr("Installs %1").arg(state.progname[static_cast<size_t>(index)]));
    // Form_KeyDown starts its key moves from this current icon; a drag of the scroll bar sets it
    // back to -1.
    form.Image1->setCurrent(index);
}

void describeIcons(Form1& form) {
    const MenuState& state = form.state;
    for (int i = 0; i < form.Image1->count() && MenuState::isSlot(i); ++i) {
        forms::ImageView* icon = form.Image1->element(i);
        icon->setAccessibleName(state.progname[static_cast<size_t>(i)]);
        icon->setAccessibleDescription(state.progdesc[static_cast<size_t>(i)]);
    }
}
