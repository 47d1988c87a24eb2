// Stands for an installer with a window of its own: a program that needs Qt's GUI library.

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    const QGuiApplication application(argc, argv);
    return 0;
}
