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
    if (state.numprogs <= 0)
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
    const int last = state.numprogs - 1;
    const int selected = form.Command1->isHidden() ? -1 : std::clamp<int>(state.selprog, 0, last);
    const int index = target(keyCode, selected, last, iconsPerPage(form));
    if (index < 0)
        return;
    Image1_MouseMove(form, index, Qt::NoButton, Qt::NoModifier, 0, 0);
    showIcon(form, index);
}
