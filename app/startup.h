#pragma once

#include "pictures/picturecache.h"
#include "window/form1.h"

#include <memory>

// Creates the window, connects the handlers to the controls' notifications, runs the load
// handler (whose error reports come up before the window) and shows the window centred. The
// load handler takes its pictures from `ahead` (see decodeAhead) where they were decoded for
// the sizes that this screen shows them at, and decodes them anew otherwise.
std::unique_ptr<Form1> startTavelin(std::unique_ptr<pictures::PictureCache> ahead = {});

// Connects the browsing and launching handlers to the window's controls and keys.
void wireHandlers(Form1& form);
