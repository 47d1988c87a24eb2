#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

// Qt reports a pointer move only when the pointer's position changes, and every test's window
// opens at the same place: tests that hover start with the pointer parked in a corner of the
// screen, outside the window.
inline void parkPointer() {
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
}
