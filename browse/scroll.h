#pragma once

#include <QtGlobal>

class Form1;

// A drag of the scroll bar's thumb: sets the bar's range from the number of entries, places
// every icon from the bar's value (parking those that leave the panel above or below it), and
// cancels the selection: the default preview and the notice come back and INSTALL hides.
void VScroll1_Scroll(Form1& form);

// The bar's arrows, its track and the wheel: the thumb moves `along` twips down its track (up
// when negative) in the range that a drag sets, stopping at its ends, and the strip follows as
// it does a drag to that place. A move that leaves the thumb where it was does nothing.
void scrollStrip(Form1& form, qint64 along);
// The wheel over the strip or the bar: one icon pitch a notch, finer wheels by their angle
// (Qt's angle delta, 120 a notch, positive away from the user, which moves the strip down).
void stripWheel(Form1& form, int angle);
// Gives the bar's arrows one icon pitch and its track a page of icons.
void setStripSteps(Form1& form);

// How many icons stand wholly in the panel at once.
int iconsPerPage(const Form1& form);
// Scrolls the strip, thumb in step, by the fewest whole pitches that bring icon `index` wholly
// into view, as far as the bar's range goes, and further where the icon, enlarged, would still
// stand partly under the panel's border: then the bar's range grows to take the value. The
// selection stays.
void showIcon(Form1& form, int index);
