#pragma once

// An X server of the test's own (Xvfb, on a display that it picks itself), watched and worked
// from outside like any other X client: windows are found by their titles, their places and the
// screen's pixels are read over an Xlib connection, and the pointer and keyboard are worked
// through XTest with xdotool, exactly as a user's devices would. Nothing here knows how the
// program under test is built.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <memory>

struct _XDisplay; // Xlib's Display, kept out of this header: its macros clash with Qt's names.

class XSession {
public:
    // The programs that the session needs and that are not on PATH.
    static QStringList missingTools();

    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server with one 24-bit screen of the given size; false with the reason when it
    // fails.
    bool start(QSize screenSize, QString* error);

    QSize screenSize() const { return m_screenSize; }
    // The environment for a client of this server: its display, and Qt's default (X) platform.
    QProcessEnvironment environment() const;

    // The mapped top-level windows whose title is exactly `title`.
    QList<quint64> visibleWindows(const QString& title) const;
    // All mapped top-level windows.
    QList<quint64> visibleWindows() const;
    // The window that has the keyboard focus; 0 when there is none.
    quint64 focusedWindow() const;
    // Waits until exactly one window titled `title` is mapped and has the keyboard focus. A window
    // is mapped before its program gives it the focus, so keys pressed at the map may go elsewhere.
    bool waitForFocus(const QString& title, int timeoutMs) const;
    // Waits until exactly one window titled `title` is mapped, `process` ends, or the time runs
    // out; the window's place, null unless it mapped. The caller tells which from `process`.
    QRect waitForWindow(const QString& title, const QProcess& process, int timeoutMs) const;
    // A window's position on the screen and its size; null when it cannot be read.
    QRect geometry(quint64 window) const;
    // What the screen shows in `area`; null when it cannot be read.
    QImage grab(const QRect& area) const;
    // When the running test function has failed: saves what the screen shows as
    // <test program>-<test function>.png in the current directory, to see what went wrong, and
    // says where. Called first in cleanup(), while the windows are still there.
    void saveScreenOnFailure() const;

    bool movePointer(QPoint screenPosition) const;
    bool pressButton() const;
    bool releaseButton() const;
    bool click() const;
    // Turns the wheel by whole notches over the pointer: towards the user (down) when positive.
    bool turnWheel(int notches) const;
    // A key by its X keysym name ("Return", "space"), pressed and released.
    bool pressKey(const QString& keysym) const;
    // A key held down for a while, repeating as the server's repeat settings say.
    bool holdKey(const QString& keysym, int milliseconds) const;
    // Keys held down repeat after delayMs, perSecond times a second.
    bool setKeyRepeat(int delayMs, int perSecond) const;
    // Text typed key by key to the window with the keyboard focus.
    bool type(const QString& text) const;
    // Gives the window the keyboard focus, as a window manager would on a click.
    bool focus(quint64 window) const;
    // A window's title, as its program set it.
    QString title(quint64 window) const;

private:
    bool xdotool(const QStringList& arguments) const;

    QProcess m_server;
    QString m_display;
    QSize m_screenSize;
    _XDisplay* m_connection = nullptr;
    unsigned long m_netWmName = 0;
    unsigned long m_utf8String = 0;
};

// The end of an end-to-end test function, for cleanup(): the screen of a failed test is saved
// while the windows are there, then the program under test is killed, then the server stops,
// and the windows of what the program started go with it. Either may be null.
void endXTest(std::unique_ptr<XSession>& session, std::unique_ptr<QProcess>& program);
