#pragma once

class Form1;

namespace services {
class PictureSource;
}

// The window's load handler: resets the entry count and the base path, then reads the menu.
void Form_Load(Form1& form);
// The same with the pictures taken from `pictures` (the benchmarks decode them another way).
void Form_Load(Form1& form, services::PictureSource& pictures);

// Reads arun.txt from the current directory into the window's state, shows the default preview
// and builds the icon strip. Reports a file that cannot be opened ("Error 300") or an entry that
// cannot be read ("Error 500") and returns normally either way; start-up goes on with what was
// built. Pictures decode ahead, on every core, while the loader builds the strip.
void loadcfg(Form1& form);
void loadcfg(Form1& form, services::PictureSource& pictures);
