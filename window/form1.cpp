/*
 * Builds the menu window's controls, placing each one in twips converted to pixels. The button,
 * the preview image and two labels are children of Picture2's client area, and the icon array goes
 * in Picture1's. Each control gets an object name, plus an accessible name or, for labels, a
 * description. Once all controls exist, the labels and preview image are lowered, the tab order is
 * chained and focus goes to Picture1. centerOnScreen moves the window's frame to the middle of its
 * screen.
 */
#include "window/form1.h"

#include "window/strip.h"

#include <QIcon>
#include <QScreen>

namespace {

// It returns the control it was given, so creating, naming and assigning a control fit in one
// expression.
template <typename Control>
Control* named(Control* control, const char* objectName, const QString& accessibleName) {
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleName(accessibleName);
    return control;
}

// Assistive tools read a label's accessible name, which is its text while no name is set: the
// labels keep theirs empty and say what they are in their description.
forms::Label* label(forms::Label* control, const char* objectName, const QString& description) {
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleDescription(description);
    return control;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavelin v1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/forms/tavelin.png")));
    resize(forms::twipsToPixels(kClientWidth), forms::twipsToPixels(kClientHeight));

    VScroll1 = new forms::VScrollBar(this);
    named(VScroll1->widget(), "VScroll1", tr("Scroll the programs"));
    VScroll1->widget()->setTwipGeometry({1080, 360, 255, 7215});

    Picture2 = named(new forms::PictureBox(this), "Picture2", tr("Preview"));
    Picture2->setTwipGeometry({1440, 360, 7980, 7305});
    Picture2->setBackgroundColor(QColor(0, 0, 0));
    // Controls parented to the preview take their twip geometry relative to this client area, not
    // the window, so Command1's place lies inside Picture2.
    QWidget* preview = Picture2->client();

    Command1 = named(new forms::CommandButton(tr("INSTALL"), preview), "Command1", tr("Install"));
    Command1->setTwipGeometry({6960, 6960, 855, 255});

    Image2 = named(new forms::ImageView(preview), "Image2", tr("Preview picture"));
    Image2->setTwipGeometry({120, 120, 7695, 5895});

    Label3 = label(new forms::Label(preview), "Label3", tr("Notice"));
    Label3->setTwipGeometry({120, 6960, 6135, 255});
    Label3->setText(tr("Point at a program on the left to see more"));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setTextColor(QColor(192, 192, 192));

    Label2 = label(new forms::Label(preview), "Label2", tr("Description"));
    Label2->setTwipGeometry({120, 6120, 7695, 735});
    Label2->setText(QStringLiteral("Select a Program from the Left"));
    Label2->setTextColor(QColor(255, 255, 255));

    Picture1 = named(new forms::PictureBox(this), "Picture1", tr("Programs"));
    Picture1->setTwipGeometry({0, 360, 1020, 7245});
    Picture1->setBackgroundColor(QColor(255, 255, 255));

    Image1 = new forms::ImageArray(Picture1->client());
    Image1->setObjectName(QStringLiteral("Image1"));
    // Element 0 is laid out with the strip's left edge and a placeholder picture.
    forms::ImageView* first = Image1->element(0);
    first->setTwipGeometry({strip::kIconLeft, 120, 500, 500});
    first->setPicture(forms::placeholderPicture());

    Label1 = label(new forms::Label(this), "Label1", tr("Program name"));
    Label1->setTwipGeometry({1320, 120, 7935, 255});
    Label1->setText(QStringLiteral("Select a Program"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Labels and image views are drawn beneath the panels, the bar and the button; the title's
    // bottom edge lies under the top edges of the bar and the preview panel.
    for (QWidget* lightweight : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                                 static_cast<QWidget*>(Label3), static_cast<QWidget*>(Image2)})
        lightweight->lower();

    // Tab goes from Picture1 to Picture2, then the scroll bar, then INSTALL.
    setTabOrder(Picture1, Picture2);
    setTabOrder(Picture2, VScroll1->widget());
    setTabOrder(VScroll1->widget(), Command1);
    Picture1->setFocus();
}

void Form1::centerOnScreen() {
    const QScreen* screen = this->screen();
    // With no screen known, the window keeps its place.
    if (!screen)
        return;
    // Using the frame geometry centres the whole frame, title bar included, so the move sets the
    // frame's top-left corner.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}
