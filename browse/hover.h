#pragma once

#include <Qt>

class Form1;

// A mouse move over icon `index` selects its entry: the other icons return to the small size,
// this one grows to the large size, and the preview, name, description and INSTALL show it.
// The buttons, modifiers and position are not used: a move with a button held selects the same.
void Image1_MouseMove(Form1& form, int index, Qt::MouseButtons button, Qt::KeyboardModifiers shift,
                      float x, float y);

// Names each icon after its entry and describes it with the entry's description, for assistive
// tools. Run once the menu is loaded. Icons have no tooltip: one would cover the next icon and
// the scroll bar, and the name shows in bold above the panels as soon as the pointer moves.
void describeIcons(Form1& form);
