#pragma once

namespace forms {

// Teaches Qt's accessibility how assistive tools (screen readers, through AT-SPI) see our
// controls: the elements of an image array as the items of a list, and the panel that holds
// them as that list. Safe to call more than once.
void installAccessibility();

} // namespace forms
