#pragma once

#include <Qt>

class Form1;

// A mouse move over icon `index` selects its entry: the other icons return to the small size,
// this one grows to the large size, and the preview, name, description and INSTALL show it.
// The buttons, modifiers and position are not used: a move with a button held selects the same.
void Image1_MouseMove(Form1& form, int index, Qt::MouseButtons button, Qt::KeyboardModifiers shift,
                      float x, float y);

// Names each icon after its entry and describes it with the entry's description, for assistive
// tools, and gives it the name as its tooltip. Run once the menu is loaded.
void describeIcons(Form1& form);
