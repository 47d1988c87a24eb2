// waitmap TITLE SETTLE_MS PROGRAM [ARGUMENT...]
//
// Starts PROGRAM and prints two numbers: the milliseconds from its start until the X server
// maps a top-level window titled TITLE, and the program's peak resident memory in KiB. The
// program is left SETTLE_MS milliseconds after the map to paint its window, then ended; its
// peak comes from the kernel's accounting of the ended child (wait4), so nothing samples it.
//
// The clock starts just before fork(), so the time includes loading the program and its
// libraries: what a user waits for between starting it and seeing its window.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kGiveUpMs = 600'000;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool hasTitle(Display* display, Window window, const std::string& title) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool same = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title;
    XFree(name.value);
    return same;
}

int endChild(pid_t child, long* peakKiB) {
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 1;
    *peakKiB = usage.ru_maxrss;
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: waitmap TITLE SETTLE_MS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const int settleMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "waitmap: cannot open the display\n");
        return 2;
    }
    // Without a window manager a top-level window is a child of the root: its map is reported
    // to whoever watches the root's substructure.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        // Only waitmap's own figures go to its standard output: a caller that reads them through a
        // pipe would otherwise also wait for every process that the program leaves behind holding
        // it (Wine hands a program over to a process of its own now and then).
        const int nothing = open("/dev/null", O_WRONLY);
        if (nothing >= 0)
            dup2(nothing, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    if (child < 0) {
        std::perror("waitmap: fork");
        return 2;
    }

    double mapped = -1;
    while (mapped < 0) {
        while (XPending(display) && mapped < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && hasTitle(display, event.xmap.window, title))
                mapped = nowMs() - start;
        }
        if (mapped >= 0)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "waitmap: %s ended before its window showed\n", argv[3]);
            return 1;
        }
        if (nowMs() - start > kGiveUpMs) {
            long ignored = 0;
            endChild(child, &ignored);
            std::fprintf(stderr, "waitmap: no window titled \"%s\"\n", title.c_str());
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }

    usleep(useconds_t(settleMs) * 1000);
    long peakKiB = 0;
    if (endChild(child, &peakKiB) != 0)
        return 1;
    std::printf("%.1f %ld\n", mapped, peakKiB);
    XCloseDisplay(display);
    return 0;
}
