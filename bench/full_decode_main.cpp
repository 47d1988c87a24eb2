// The menu as it was before pictures were decoded scaled and in parallel: every picture decoded
// in full, one after the other, and scaled by the views that show it. bench/run.sh sets it
// beside the menu to show what scaled, parallel decoding saves.

#include "app/startup.h"
#include "bench/fulldecode.h"
#include "load/loader.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Form1 form;
    wireHandlers(form);
    FullDecode pictures;
    Form_Load(form, pictures);
    form.centerOnScreen();
    form.show();
    return QApplication::exec();
}
