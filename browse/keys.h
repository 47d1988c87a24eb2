#pragma once

#include <Qt>

#include <array>

class Form1;

// The keys that the window takes for itself, whichever of its controls has the focus.
inline constexpr std::array<int, 9> kFormKeys = {
    Qt::Key_Down,   Qt::Key_Up,     Qt::Key_Home,  Qt::Key_End,    Qt::Key_PageDown,
    Qt::Key_PageUp, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,
};

// A key of kFormKeys, pressed while the window has the keyboard focus. Down and Up select the next
// and the previous entry, Home and End the first and the last, Page Down and Page Up the entry a
// page of icons further; with nothing selected, all but End select the first entry. A selection by
// key is exactly a mouse move over that icon, after which the strip scrolls, thumb in step, until
// the icon is wholly in view. Return and Enter press INSTALL while it shows, once a press: a held
// key repeats the selection keys but not these, which would start the installer again and again.
// Escape closes the window. The keys pick among the icons that the loader placed in the strip,
// also after a read that stopped; with none, no key does anything.
void Form_KeyDown(Form1& form, int keyCode, bool autoRepeat = false);
