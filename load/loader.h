#pragma once

#include <QString>

#include <memory>

class Form1;

namespace pictures {
class PictureCache;
class PictureSource;
} // namespace pictures

// The window's load handler: resets the entry count and the base path, then reads the menu.
void Form_Load(Form1& form);
// The same with the pictures taken from `pictures` (the benchmarks decode them another way).
void Form_Load(Form1& form, pictures::PictureSource& pictures);

// Reads arun.txt from the current directory into the window's state, shows the default preview
// and builds the icon strip. Reports a file that cannot be opened ("Error 300") or an entry that
// cannot be read ("Error 500") and returns normally either way; start-up goes on with what was
// built. Pictures decode ahead, on every core, while the loader builds the strip.
void loadcfg(Form1& form);
void loadcfg(Form1& form, pictures::PictureSource& pictures);

// Starts decoding the pictures that the menu in `folder` (the current directory when empty)
// names, on every core, before the application object and the window exist, so that start-up
// is not spent building them first. The pictures are decoded for a screen of one device pixel a
// pixel and the strip's icons as laid out; hand the cache to Form_Load when the screen agrees.
// Without a readable menu file, nothing is started and there is no cache. Main thread only.
std::unique_ptr<pictures::PictureCache> decodeAhead(const QString& folder);
