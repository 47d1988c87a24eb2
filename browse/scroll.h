#pragma once

class Form1;

// A drag of the scroll bar's thumb: sets the bar's range from the number of entries, places
// every icon from the bar's value (parking those that leave the panel above or below it), and
// cancels the selection: the default preview and the notice come back and INSTALL hides.
void VScroll1_Scroll(Form1& form);
