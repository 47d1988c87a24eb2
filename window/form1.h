#pragma once

// The menu's only window.
//
// Start-up: Form_Load (load/) reads arun.txt before the window is first shown, fills `state`,
// shows the default picture in Image2 and builds one Image1 icon per entry in the white panel
// Picture1. Browsing (browse/): a mouse move over an icon selects its entry (the icon grows,
// the black panel Picture2 previews it, Label1 and Label2 name and describe it, INSTALL shows);
// dragging VScroll1's thumb moves the strip and cancels the selection, and so do its arrows, its
// track and the wheel. Keys select entries as the mouse does and scroll the selected icon into
// view. Launching (launch/): INSTALL (Command1) starts the selected entry's command line.
//
// The window only lays the controls out; the handlers live in their own libraries and are
// wired to the controls' notifications at start-up (app/startup). All of them share `state`.

#include "forms/controls.h"
#include "forms/imageview.h"
#include "forms/scrollbar.h"
#include "window/menustate.h"

#include <QWidget>

class Form1 : public QWidget {
    Q_OBJECT
public:
    static constexpr float kClientWidth = 9540;
    static constexpr float kClientHeight = 7710;

    explicit Form1(QWidget* parent = nullptr);

    // Centres the window on its screen; done before the first show, as no window manager
    // need be there to do it.
    void centerOnScreen();

    MenuState state;

    // The controls, by their layout names, in the order they are created. Qt owns them.
    forms::VScrollBar* VScroll1;
    forms::PictureBox* Picture2;
    forms::CommandButton* Command1;
    forms::ImageView* Image2;
    forms::Label* Label3;
    forms::Label* Label2;
    forms::PictureBox* Picture1;
    forms::ImageArray* Image1;
    forms::Label* Label1;
};
