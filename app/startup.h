#pragma once

#include "window/form1.h"

#include <memory>

// Creates the window, connects the handlers to the controls' notifications, runs the load
// handler (whose error reports come up before the window) and shows the window centred.
std::unique_ptr<Form1> startTavelin();

// Connects the browsing and launching handlers to the window's controls and keys.
void wireHandlers(Form1& form);
