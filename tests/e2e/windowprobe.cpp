// A stand-in for an installer with a window of its own: it links Xlib, as such programs link a
// display library, and opens a window titled "Window probe". First it writes, to windowed.txt in
// the folder it runs in, how it was started: whether its standard input is a terminal, the name
// of the program that started it, and its arguments, one a line. It lives until its X server
// goes.

#include <X11/Xlib.h>

#include <fstream>
#include <string>

#include <cstdio>
#include <libgen.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    char parent[4096] = {};
    const std::string link = "/proc/" + std::to_string(::getppid()) + "/exe";
    if (::readlink(link.c_str(), parent, sizeof parent - 1) < 0)
        parent[0] = '?';
    {
        std::ofstream record("windowed.part");
        record << (::isatty(STDIN_FILENO) ? "terminal" : "no terminal") << '\n'
               << ::basename(parent) << '\n';
        for (int i = 1; i < argc; ++i)
            record << argv[i] << '\n';
    }
    std::rename("windowed.part", "windowed.txt");

    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100,
                                              0, 0, WhitePixel(display, DefaultScreen(display)));
    const char title[] = "Window probe";
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), sizeof title - 1);
    XMapWindow(display, window);
    for (XEvent event;;)
        XNextEvent(display, &event);
}
