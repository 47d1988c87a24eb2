#include "browse/keys.h"

#include "browse/hover.h"
#include "browse/scroll.h"
#include "window/form1.h"

#include <algorithm>

namespace {

// The entry that a key selects, from the entry selected now (-1 for none); -1 for a key that
// selects nothing.
int target(int key, int selected, int last, int page) {
    if (selected < 0)
        return key == Qt::Key_End ? last : 0;
    switch (key) {
    case Qt::Key_Down:
        return std::min(selected + 1, last);
    case Qt::Key_Up:
        return std::max(selected - 1, 0);
    case Qt::Key_PageDown:
        return std::min(selected + page, last);
    case Qt::Key_PageUp:
        return std::max(selected - page, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    default:
        return -1;
    }
}

} // namespace

void Form_KeyDown(Form1& form, int keyCode, bool autoRepeat) {
    const MenuState& state = form.state;
    // The entries that the strip shows, also after a read that stopped, when numprogs stays 0.
    if (state.numshown <= 0)
        return;
    if (keyCode == Qt::Key_Escape) {
        form.close();
        return;
    }
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
        if (!form.Command1->isHidden() && !autoRepeat)
            form.Command1->click();
        return;
    }
    const int last = state.numshown - 1;
    // INSTALL alone does not tell: after a read that stopped it shows before any pick.
    const int current = form.Image1->current();
    const int selected = current < 0 ? -1 : std::min(current, last);
    const int index = target(keyCode, selected, last, iconsPerPage(form));
    if (index < 0)
        return;
    Image1_MouseMove(form, index, Qt::NoButton, Qt::NoModifier, 0, 0);
    // The strip moves the entries of a complete read only; after a read that stopped it stays
    // as the loader left it, for the scroll bar and the keys alike.
    if (index < state.numprogs)
        showIcon(form, index);
}
