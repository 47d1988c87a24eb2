#!/usr/bin/python3
"""The menu as a screen reader finds it: the real tavelin on an X server of its own, read over
AT-SPI by a real client (libatspi), the way Orca reads it. Run it inside a D-Bus session of its
own (dbus-run-session); it starts the accessibility bus itself. Exits 77 (skipped) when a tool
is missing, 1 with the reasons when a check fails.

Usage: dbus-run-session -- python3 atspi_tree.py /path/to/tavelin
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIPPED = 77
TIMEOUT = 10.0
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def skip(reason):
    print("Skipped: " + reason)
    sys.exit(SKIPPED)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    skip(f"no AT-SPI client library ({error})")
for tool in ("Xvfb", "xdotool"):
    if not shutil.which(tool):
        skip(f"not installed: {tool}")
if not os.path.exists(LAUNCHER):
    skip(f"not installed: {LAUNCHER}")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def write_png(path, rgb):
    """A 16 x 12 picture of one colour."""
    width, height = 16, 12
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n"
                   + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_menu(folder, entries):
    write_png(os.path.join(folder, "default.png"), (120, 110, 100))
    menu = "default.png\n"
    for i in range(entries):
        write_png(os.path.join(folder, f"icon{i}.png"), (200, 20 * i, 40))
        menu += f'Program {i}\nicon{i}.png\n./install.sh {i}\n"What program {i} does"\n'
    with open(os.path.join(folder, "arun.txt"), "w") as file:
        file.write(menu)
    # An installer that records its run; its desktop entry keeps it out of a terminal window.
    install = os.path.join(folder, "install.sh")
    with open(install, "w") as file:
        file.write('#!/bin/sh\necho "$1" > installed.txt\n')
    os.chmod(install, 0o755)
    with open(os.path.join(folder, "install.desktop"), "w") as file:
        file.write("[Desktop Entry]\nTerminal=false\n")


def wait_for(condition):
    """Polls `condition` while the client's events are delivered; its last result."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.05)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def find(root, role, name=None):
    for node in descendants(root):
        if node.get_role() == role and (name is None or node.get_name() == name):
            return node
    return None


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def has(node, state):
    return node.get_state_set().contains(state)


def main():
    tavelin = os.path.abspath(sys.argv[1])
    check(session(tavelin), "the menu starts on an X server of its own")
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{'FAILED' if failures else 'PASSED'}: the menu over AT-SPI")
    return 1 if failures else 0


def session(tavelin):
    """Runs the checks on a new X server; False when the menu ended before it could be read."""
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    processes = [server]
    try:
        display = ":" + server.stdout.readline().decode().strip()
        env = dict(os.environ, DISPLAY=display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        with tempfile.TemporaryDirectory() as folder:
            write_menu(folder, 3)
            # An X server that has just come up now and then turns away the menu's first
            # connection ("could not connect to display"), which is no fault of the menu: a menu
            # that ends before it shows starts again, twice at the most, on the same server and
            # accessibility bus, which this process stays connected to.
            for _ in range(3):
                menu = subprocess.Popen([tavelin], cwd=folder, env=env)
                processes.append(menu)
                wait_for(lambda: menu.poll() is not None or application(menu.pid))
                if menu.poll() is None:
                    run_checks(menu.pid, env, folder)
                    return True
            return False
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def run_checks(pid, env, folder):
    focus_events = []
    notifications = []

    def heard(event):
        if event.detail1 == 1 and event.source.get_role() == Atspi.Role.LIST_ITEM:
            focus_events.append(event.source.get_name())

    def shown(event):
        if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
            notifications.append(event.source.get_name())

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:focused")
    notification_listener = Atspi.EventListener.new(shown)
    notification_listener.register("object:state-changed:showing")

    app = wait_for(lambda: application(pid))
    if not check(app is not None, "the menu appears among the accessible applications"):
        return
    strip = wait_for(lambda: find(app, Atspi.Role.LIST))
    if not check(strip is not None, "the icon strip is a list"):
        return
    check(has(strip, Atspi.StateType.FOCUSED), "the strip has the focus when the menu opens")
    items = [strip.get_child_at_index(i) for i in range(strip.get_child_count())]
    check(len(items) == 3, f"the list holds the three programs, not {len(items)}")
    for i, item in enumerate(items):
        check(item.get_role() == Atspi.Role.LIST_ITEM, f"program {i} is a list item")
        check(item.get_name() == f"Program {i}", f"item {i} is named {item.get_name()!r}")
        check(item.get_description() == f"What program {i} does",
              f"item {i} is described as {item.get_description()!r}")
        check(not has(item, Atspi.StateType.SELECTED), f"item {i} is not selected at first")
    check(find(app, Atspi.Role.LABEL, "Select a Program") is not None,
          "the title label reads its text")

    subprocess.run(["xdotool", "key", "Down", "Down"], env=env, check=True)

    picked = wait_for(lambda: len(items) == 3 and has(items[1], Atspi.StateType.FOCUSED)
                      and has(items[1], Atspi.StateType.SELECTED))
    check(picked, "the program picked by key is the focused and selected item")
    check(not has(items[0], Atspi.StateType.SELECTED), "the program passed over is not selected")
    check(wait_for(lambda: "Program 1" in focus_events),
          f"a screen reader hears the focus move to the picked program: {focus_events}")
    check(wait_for(lambda: find(app, Atspi.Role.LABEL, "Program 1") is not None),
          "the title label reads the picked program's name")
    check(find(app, Atspi.Role.LABEL, "What program 1 does") is not None,
          "the description label reads the picked program's description")
    install = find(app, Atspi.Role.PUSH_BUTTON)
    check(install is not None and "Program 1" in install.get_description(),
          "INSTALL says which program it installs")

    subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
    installed = os.path.join(folder, "installed.txt")
    check(wait_for(lambda: os.path.exists(installed)), "Return starts the picked program's installer")
    check(wait_for(lambda: "Installing Program 1" in notifications),
          f"a screen reader hears the installer start: {notifications}")
    listener.deregister("object:state-changed:focused")
    notification_listener.deregister("object:state-changed:showing")


if __name__ == "__main__":
    sys.exit(main())
