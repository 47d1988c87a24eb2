#include "app/startup.h"

#include "browse/hover.h"
#include "browse/keys.h"
#include "browse/scroll.h"
#include "forms/focusvisible.h"
#include "forms/keypreview.h"
#include "launch/install.h"
#include "load/loader.h"
#include "pictures/freedmemory.h"
#include "pictures/picturecache.h"
#include "window/strip.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>

namespace {

// No error may end the program from inside a handler: what escapes one is written to standard
// error, and the menu goes on with whatever the handler had done by then.
void runHandler(const char* name, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavelin: %s: %s\n", name, error.what());
    } catch (...) {
        std::fprintf(stderr, "tavelin: %s: unknown error\n", name);
    }
}

} // namespace

std::unique_ptr<Form1> startTavelin(std::unique_ptr<pictures::PictureCache> ahead) {
    auto form = std::make_unique<Form1>();
    wireHandlers(*form);
    // Decoded for another screen, the pictures would show blurred or too large: the decodes not
    // yet begun are dropped, and the loader decodes for this one.
    if (ahead && ahead->sizes() != pictures::pictureSizesForScreens(
                                       strip::iconPixelSizes(form->Image1->element(0)->twipLeft())))
        ahead.reset();
    runHandler("Form_Load", [&] {
        if (ahead)
            Form_Load(*form, *ahead);
        else
            Form_Load(*form);
    });
    describeIcons(*form);
    form->centerOnScreen();
    form->show();
    // The keyboard goes to the new window, even where no window manager hands it over.
    form->activateWindow();
    // The decoders' buffers have served their turn: the heap gives them back once the window is
    // up.
    ahead.reset();
    QTimer::singleShot(0, [] { pictures::returnFreedMemory(); });
    return form;
}

void wireHandlers(Form1& form) {
    QObject::connect(
        form.Image1, &forms::ImageArray::mouseMoved, &form,
        [&form](int index, Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y) {
            runHandler("Image1_MouseMove",
                       [&] { Image1_MouseMove(form, index, button, shift, x, y); });
        });
    QObject::connect(form.VScroll1, &forms::VScrollBar::scrolled, &form,
                     [&form] { runHandler("VScroll1_Scroll", [&] { VScroll1_Scroll(form); }); });
    QObject::connect(form.Command1, &QPushButton::clicked, &form,
                     [&form] { runHandler("Command1_Click", [&] { Command1_Click(form); }); });

    setStripSteps(form);
    QObject::connect(form.VScroll1, &forms::VScrollBar::stepped, &form, [&form](qint64 along) {
        runHandler("VScroll1_Step", [&] { scrollStrip(form, along); });
    });
    QObject::connect(form.VScroll1, &forms::VScrollBar::wheeled, &form, [&form](int angle) {
        runHandler("VScroll1_Wheel", [&] { stripWheel(form, angle); });
    });
    QObject::connect(form.Picture1, &forms::PictureBox::wheeled, &form, [&form](int angle) {
        runHandler("Picture1_Wheel", [&] { stripWheel(form, angle); });
    });

    // The window's keys reach it before whichever control has the focus.
    auto* keys = new forms::KeyPreview(&form, QList<int>(kFormKeys.begin(), kFormKeys.end()));
    QObject::connect(keys, &forms::KeyPreview::keyDown, &form, [&form](int key, bool autoRepeat) {
        runHandler("Form_KeyDown", [&] { Form_KeyDown(form, key, autoRepeat); });
    });
    // After the key preview, so that the keys it takes show the focus too.
    new forms::FocusVisible(&form);
}
