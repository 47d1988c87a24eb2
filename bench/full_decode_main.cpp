// The menu as it was before pictures were decoded scaled and in parallel: every picture decoded
// in full, one after the other, and scaled by the views that show it. bench/run.sh sets it
// beside the menu to show what scaled, parallel decoding saves.

#include "picture.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    forms::setFullDecodeForBenchmarks(true);
    QApplication app(argc, argv);
    const std::unique_ptr<Form1> window = startTavelin();
    return QApplication::exec();
}
