/*
 * Runs a private Xvfb and works it as an outside X client. start launches the server, learns its
 * display number from the server's own output, and opens the one Xlib connection that every query
 * and setting below then shares. Windows are found by listing the root window's viewable children
 * and matching their _NET_WM_NAME, and geometry and grab read places and pixels over that
 * connection. Pointer and key input goes through separate xdotool runs that get environment(), so
 * they reach this display and not the user's. The destructor closes the connection first, then
 * stops the server, killing it if SIGTERM is not enough in time.
 */
#include "tests/e2e/xsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

// Xlib last: its macros (None, Bool, Status, ...) would clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Every tool gets this long to finish, and the server this long to come up: generous, as the
// tests run beside builds on a machine with few cores.
constexpr int kTimeoutMs = 10000;

// Windows come and go while the tests look at them; a window that vanished between finding it
// and reading it is simply not there, not a reason to end the test process.
int ignoreXErrors(Display*, XErrorEvent*) {
    // Returning 0 lets the program carry on, and the failing call reports failure instead:
    // XGetWindowAttributes, for example, returns 0, and callers skip that window.
    return 0;
}

} // namespace

QStringList XSession::missingTools() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "xdotool"}) {
        // Only PATH is searched; a tool that is present but cannot run is not reported here.
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    return missing;
}

XSession::~XSession() {
    if (m_connection)
        XCloseDisplay(m_connection);
    // Covers a session whose start was never called or whose server already died.
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    // terminate sends SIGTERM; kill follows only when the server has not exited within kTimeoutMs.
    if (!m_server.waitForFinished(kTimeoutMs)) {
        m_server.kill();
        m_server.waitForFinished(kTimeoutMs);
    }
}

bool XSession::start(QSize screenSize, QString* error) {
    // With -displayfd the server takes the first free display itself and writes its number to
    // the given descriptor once it accepts clients: no guessing, no collision with other servers.
    const QString screen =
        QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height());
    // Descriptor 1 is the server's standard output, which QProcess reads on its default channel,
    // so the display number arrives as a line there.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QDeadlineTimer deadline(kTimeoutMs);
    // Stops on a whole line, on the server's exit, or at the deadline; each wait gets only the
    // time left, so the whole start waits at most kTimeoutMs.
    while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    if (!m_server.canReadLine()) {
        *error = QStringLiteral("Xvfb did not start: ") + m_server.errorString() +
                 QLatin1Char('\n') + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    // A line such as "7\n" becomes ":7".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    m_screenSize = screenSize;

    // Set before the connection opens; the handler is process-wide, so it covers every later call
    // here.
    XSetErrorHandler(ignoreXErrors);
    m_connection = XOpenDisplay(qPrintable(m_display));
    if (!m_connection) {
        *error = QStringLiteral("cannot connect to Xvfb on ") + m_display;
        return false;
    }
    // Interned once, so that title() does not ask the server again for every window.
    m_netWmName = XInternAtom(m_connection, "_NET_WM_NAME", False);
    m_utf8String = XInternAtom(m_connection, "UTF8_STRING", False);
    return true;
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Without QT_QPA_PLATFORM and WAYLAND_DISPLAY a Qt client takes its default platform and finds
    // only DISPLAY; the user's XAUTHORITY is not handed on either.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY"})
        environment.remove(QLatin1String(name));
    return environment;
}

QString XSession::title(quint64 window) const {
    Atom type = 0;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Asks for up to 1024 32-bit units (4096 bytes); a longer title comes back cut short. A
    // property of another type returns no data, so text stays empty.
    if (XGetWindowProperty(m_connection, window, m_netWmName, 0, 1024, False, m_utf8String, &type,
                           &format, &length, &remaining, &data) != Success)
        return {};
    QString text;
    if (type == m_utf8String && format == 8)
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(length));
    if (data)
        XFree(data);
    return text;
}

QList<quint64> XSession::visibleWindows(const QString& title) const {
    QList<quint64> titled;
    for (const quint64 window : visibleWindows()) {
        // this-> is needed because the parameter title hides the member function.
        if (this->title(window) == title)
            titled << window;
    }
    return titled;
}

QList<quint64> XSession::visibleWindows() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed; a window manager that reparents would hide
    // client windows behind its frames.
    if (!XQueryTree(m_connection, DefaultRootWindow(m_connection), &root, &parent, &children,
                    &count))
        return {};
    QList<quint64> windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_connection, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            windows << children[i];
    }
    if (children)
        XFree(children);
    return windows;
}

quint64 XSession::focusedWindow() const {
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_connection, &focus, &revertTo);
    // PointerRoot means the focus follows the pointer rather than sitting on one window, so it is
    // reported as 0, as no focus is.
    return focus == PointerRoot ? 0 : focus;
}

bool XSession::waitForFocus(const QString& title, int timeoutMs) const {
    return QTest::qWaitFor(
        [&] {
            const QList<quint64> windows = visibleWindows(title);
            // Two windows with the same title keep this false until the time runs out.
            return windows.size() == 1 && focusedWindow() == windows.first();
        },
        timeoutMs);
}

QRect XSession::waitForWindow(const QString& title, const QProcess& process, int timeoutMs) const {
    QRect window;
    (void)QTest::qWaitFor(
        [&] {
            const QList<quint64> windows = visibleWindows(title);
            // Recomputed on every poll, so if the process ends first, the last result, usually
            // null, is returned.
            window = windows.size() == 1 ? geometry(windows.first()) : QRect();
            return window.isValid() || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return window;
}

QRect XSession::geometry(quint64 window) const {
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0;
    int y = 0;
    // Translating the window's own (0,0) into root coordinates gives its screen position, e.g. a
    // window at 40,30 of size 200x100 yields QRect(40, 30, 200, 100).
    if (!XGetWindowAttributes(m_connection, window, &attributes) ||
        !XTranslateCoordinates(m_connection, window, DefaultRootWindow(m_connection), 0, 0, &x, &y,
                               &child))
        return {};
    return {x, y, attributes.width, attributes.height};
}

QImage XSession::grab(const QRect& area) const {
    // XGetImage fails on areas outside the root window, so the area is clipped first: (-10, 0, 50,
    // 50) on a 640x480 screen becomes (0, 0, 40, 50).
    const QRect onScreen = area & QRect(QPoint(), m_screenSize);
    if (onScreen.isEmpty())
        return {};
    XImage* image =
        XGetImage(m_connection, DefaultRootWindow(m_connection), onScreen.x(), onScreen.y(),
                  unsigned(onScreen.width()), unsigned(onScreen.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // The 24-bit screen keeps a pixel as 0x00RRGGBB in 32 bits of the host's byte order, which
    // is QImage's RGB32.
    const int hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst;
    QImage shot;
    if (image->bits_per_pixel == 32 && image->byte_order == hostOrder &&
        image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff)
        shot = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                      image->bytes_per_line, QImage::Format_RGB32)
                   .copy();
    else
        qWarning("The screen's pixels are not 32-bit RGB: %d bits", image->bits_per_pixel);
    XDestroyImage(image);
    return shot;
}

void XSession::saveScreenOnFailure() const {
    if (!QTest::currentTestFailed())
        return;
    // A test program foo failing in function bar gives foo-bar.png in the current directory, so a
    // later failure of the same function overwrites it.
    const QString shot = QDir::current().absoluteFilePath(
        QStringLiteral("%1-%2.png")
            .arg(QCoreApplication::applicationName(),
                 QString::fromLatin1(QTest::currentTestFunction())));
    if (grab(QRect(QPoint(), m_screenSize)).save(shot))
        qInfo("The screen at the failure: %s", qPrintable(shot));
}

void endXTest(std::unique_ptr<XSession>& session, std::unique_ptr<QProcess>& program) {
    if (session)
        session->saveScreenOnFailure();
    if (program) {
        // Killed and waited for before the session is reset, so the program is gone before its
        // display goes away beneath it.
        program->kill();
        program->waitForFinished(kTimeoutMs);
        program.reset();
    }
    session.reset();
}

bool XSession::xdotool(const QStringList& arguments) const {
    QProcess tool;
    // Without this environment xdotool would work on whatever display the test process itself
    // inherited.
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(kTimeoutMs)) {
        qWarning("xdotool did not finish: %s", qPrintable(tool.errorString()));
        // A hung tool is killed and reaped so that the QProcess is not destroyed while it still
        // runs.
        tool.kill();
        tool.waitForFinished(kTimeoutMs);
        return false;
    }
    // A crash counts as a failure even though its exit code may read 0.
    const bool succeeded = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!succeeded)
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 tool.readAllStandardError().constData());
    return succeeded;
}

bool XSession::movePointer(QPoint screenPosition) const {
    return xdotool({QStringLiteral("mousemove"), QString::number(screenPosition.x()),
                    QString::number(screenPosition.y())});
}

bool XSession::pressButton() const {
    return xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
}

bool XSession::releaseButton() const {
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool XSession::click() const {
    return xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool XSession::turnWheel(int notches) const {
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    return xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(qAbs(notches)),
                    notches > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

bool XSession::pressKey(const QString& keysym) const {
    return xdotool({QStringLiteral("key"), keysym});
}

bool XSession::holdKey(const QString& keysym, int milliseconds) const {
    // Milliseconds become xdotool's seconds, 1500 giving "1.5"; it is one xdotool run, so the key
    // stays down between keydown and keyup.
    return xdotool({QStringLiteral("keydown"), keysym, QStringLiteral("sleep"),
                    QString::number(milliseconds / 1000.0), QStringLiteral("keyup"), keysym});
}

bool XSession::setKeyRepeat(int delayMs, int perSecond) const {
    // Repeat is switched on for every key first, as a rate does nothing while repeat is off.
    XAutoRepeatOn(m_connection);
    const bool set = XkbSetAutoRepeatRate(m_connection, XkbUseCoreKbd, unsigned(delayMs),
                                          unsigned(1000 / perSecond));
    // Waits until the server has applied the settings, so a following holdKey already sees them.
    XSync(m_connection, False);
    return set;
}

bool XSession::type(const QString& text) const {
    // A 30 ms pause between keys gives the receiving program time to handle each one.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool XSession::focus(quint64 window) const {
    XSetInputFocus(m_connection, window, RevertToParent, CurrentTime);
    // Without the sync, the check below could read the focus before the server handled the
    // request.
    XSync(m_connection, False);
    return focusedWindow() == window;
}
