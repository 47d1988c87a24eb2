/*
 * Checks the main window that Form1 builds: its title, size and centring, where each control sits
 * in pixels and what it reports in twips, its captions and colours, what it paints, that its
 * layout stays put when resized, its tab order, that captions are plain text, and how the Image1
 * icon array grows. Each test makes its own Form1, so no state passes from one test to the next.
 * Tests that look at pixels or focus show the window and wait for it first.
 */
#include "window/form1.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void window();
    void geometry_data();
    void geometry();
    void captionsAndColours();
    void drawsPanelsAndPlaceholder();
    void layoutStaysWhenResized();
    void focusOrder();
    void captionsArePlainText();
    void icons();
};

void TestForm1::window() {
    Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavelin v1.0"));
    QCOMPARE(form.size(), QSize(636, 514));
    QVERIFY(!form.windowIcon().isNull());
    form.centerOnScreen();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint screenCentre = form.screen()->geometry().center();
    // The frame's size is known only once it is shown; before that the client area is centred.
    const QPoint offCentre = form.frameGeometry().center() - screenCentre;
    // The tolerance is a Manhattan distance: the x and y offsets added must stay within 8 pixels,
    // and both are printed on failure.
    QVERIFY2(offCentre.manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1 %2").arg(offCentre.x()).arg(offCentre.y())));
}

void TestForm1::geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<QRect>("pixels");

    // Twips convert at 15 to a pixel: 1080 / 15 = 72 and 7215 / 15 = 481. Positions are relative
    // to the parent widget, so a control 120 twips into its panel sits at 8 pixels.
    QTest::newRow("VScroll1") << "VScroll1" << QRectF(1080, 360, 255, 7215)
                              << QRect(72, 24, 17, 481);
    QTest::newRow("Picture2") << "Picture2" << QRectF(1440, 360, 7980, 7305)
                              << QRect(96, 24, 532, 487);
    QTest::newRow("Command1") << "Command1" << QRectF(6960, 6960, 855, 255)
                              << QRect(464, 464, 57, 17);
    QTest::newRow("Image2") << "Image2" << QRectF(120, 120, 7695, 5895) << QRect(8, 8, 513, 393);
    QTest::newRow("Label3") << "Label3" << QRectF(120, 6960, 6135, 255) << QRect(8, 464, 409, 17);
    QTest::newRow("Label2") << "Label2" << QRectF(120, 6120, 7695, 735) << QRect(8, 408, 513, 49);
    QTest::newRow("Picture1") << "Picture1" << QRectF(0, 360, 1020, 7245) << QRect(0, 24, 68, 483);
    // 500 twips make 33.3 pixels, placed as 33, while the twips read back unrounded.
    QTest::newRow("Image1_0") << "Image1_0" << QRectF(120, 120, 500, 500) << QRect(8, 8, 33, 33);
    QTest::newRow("Label1") << "Label1" << QRectF(1320, 120, 7935, 255) << QRect(88, 8, 529, 17);
}

// Gathers the four twip getters into one rectangle, for any control type that has them.
template <typename Control> static QRectF twipRect(const Control* control) {
    return {control->twipLeft(), control->twipTop(), control->twipWidth(), control->twipHeight()};
}

void TestForm1::geometry() {
    QFETCH(QString, name);
    QFETCH(QRectF, twips);
    QFETCH(QRect, pixels);

    Form1 form;
    // Controls are found by object name, so each row's name must match the one that Form1 sets.
    QWidget* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), pixels);
    // What assistive tools read: a label's text, every other control's own name.
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // Every control must give assistive tools a non-empty name.
    QVERIFY(!accessible->text(QAccessible::Name).isEmpty());

    QRectF readBack;
    // The casts pick the twip getters of each control type; the one row that none of them matches
    // is VScroll1, whose twips are read from the widget it wraps.
    if (auto* image = qobject_cast<forms::ImageView*>(widget))
        readBack = twipRect(image);
    else if (auto* label = qobject_cast<forms::Label*>(widget))
        readBack = twipRect(label);
    else if (auto* box = qobject_cast<forms::PictureBox*>(widget))
        readBack = twipRect(box);
    else if (auto* button = qobject_cast<forms::CommandButton*>(widget))
        readBack = twipRect(button);
    else
        readBack = twipRect(form.VScroll1->widget());
    // Twips read back exactly as given, so no rounding to pixels is kept in them.
    QCOMPARE(readBack, twips);

    // Children of the panels are placed inside the panels' borders.
    if (widget->parentWidget() != &form)
        QCOMPARE(widget->parentWidget()->geometry(),
                 static_cast<QFrame*>(widget->parentWidget()->parentWidget())->contentsRect());
}

void TestForm1::captionsAndColours() {
    Form1 form;
    QCOMPARE(form.Label1->text(), QStringLiteral("Select a Program"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Select a Program from the Left"));
    QVERIFY(!form.Label3->text().isEmpty());
    QCOMPARE(form.Command1->text(), QStringLiteral("INSTALL"));
    QVERIFY(!form.Command1->isDefault());
    QVERIFY(!form.Command1->autoDefault());

    // Alignments are masked to their horizontal bits, so a vertical alignment set alongside does
    // not change the result.
    QCOMPARE(form.Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(form.Label2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(form.Label3->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    QCOMPARE(form.Label3->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    QVERIFY(!form.Label1->isBold());

    QCOMPARE(form.Picture1->palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(form.Picture2->palette().color(QPalette::Window), QColor(0, 0, 0));

    QCOMPARE(form.VScroll1->minimum(), 0);
    // The scroll bar runs from 0 to 32767 and starts at the top.
    QCOMPARE(form.VScroll1->maximum(), 32767);
    QCOMPARE(form.VScroll1->value(), 0);

    // The six controls are cast to QWidget so one list can hold their different types; isHidden
    // tells whether each was hidden, even before the window is shown.
    for (QWidget* control :
         {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Label2),
          static_cast<QWidget*>(form.Label3), static_cast<QWidget*>(form.Image2),
          static_cast<QWidget*>(form.Command1), static_cast<QWidget*>(form.Image1->element(0))})
        QVERIFY2(!control->isHidden(), qPrintable(control->objectName()));
    // The preview starts without a picture.
    QVERIFY(form.Image2->picture().isNull());
}

void TestForm1::drawsPanelsAndPlaceholder() {
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    // The grab is in device pixels, so logical coordinates are scaled by its ratio and the checks
    // hold on high-density screens too.
    const qreal dpr = shot.devicePixelRatio();
    const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(x, y) * dpr); };
    // Inside the white strip, below the first icon, and inside the black preview panel, below
    // the empty preview.
    QCOMPARE(at(30, 300), QColor(255, 255, 255));
    QCOMPARE(at(300, 300), QColor(0, 0, 0));
    // The placeholder's top edge is a pale blue-grey sky, drawn at the first icon's place.
    const QColor icon = at(2 + 8 + 16, 24 + 2 + 8 + 2);
    // Bluer than red and not white tells the placeholder's sky apart from the white strip behind
    // it.
    QVERIFY2(icon.blue() > icon.red() && icon != QColor(255, 255, 255), qPrintable(icon.name()));
}

void TestForm1::layoutStaysWhenResized() {
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect preview = form.Picture2->geometry();
    const QRect title = form.Label1->geometry();
    form.resize(1200, 900);
    // QTRY_COMPARE waits, since the window system may apply a resize only later.
    QTRY_COMPARE(form.size(), QSize(1200, 900));
    // Controls keep their places at a larger and at a smaller size: nothing is laid out again.
    QCOMPARE(form.Picture2->geometry(), preview);
    QCOMPARE(form.Label1->geometry(), title);
    form.resize(300, 200);
    QTRY_COMPARE(form.size(), QSize(300, 200));
    QCOMPARE(form.Picture2->geometry(), preview);
}

void TestForm1::focusOrder() {
    Form1 form;
    form.show();
    // Keyboard focus needs an active window, not just an exposed one.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Tab cycles through four controls only, from Picture1 round to Picture1; labels and images
    // are no stops.
    QCOMPARE(QApplication::focusWidget(), form.Picture1);
    const QList<QWidget*> order = {form.Picture2, form.VScroll1->widget(), form.Command1,
                                   form.Picture1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // A hidden INSTALL drops out of the round.
    form.Command1->hide();
    // Backtab from Picture1 passes over the hidden button to the scroll bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.VScroll1->widget());
}

void TestForm1::captionsArePlainText() {
    // Names and descriptions come from menu files: markup in them must show as typed, never be
    // rendered (rich text would also fetch the files that <img> names).
    Form1 form;
    // Without wrapping, the width hint measures a single line of text.
    form.Label1->setWordWrap(false);
    form.Label1->setText(QStringLiteral("x"));
    const int plainWidth = form.Label1->sizeHint().width();
    form.Label1->setText(QStringLiteral("<i>x</i>"));
    // `<i>x</i>` shown as typed is seven characters wide, well over 10 pixels more than x alone;
    // rendered as rich text it would be about as wide as x.
    QVERIFY(form.Label1->sizeHint().width() > plainWidth + 10);
    QVERIFY(form.Label2->wordWrap());
}

void TestForm1::icons() {
    Form1 form;
    forms::ImageView* first = form.Image1->element(0);
    // Element 0 comes with a 640 x 480 picture and tracks the mouse, so a move with no button
    // pressed reaches it.
    QCOMPARE(first->picture().image().size(), QSize(640, 480));
    QVERIFY(first->hasMouseTracking());
    // There is no element 1 until it is created.
    QCOMPARE(form.Image1->element(1), nullptr);

    // Element 0 is moved first, so the copy is seen to take its current twips rather than those
    // Form1 set.
    first->setTwipTop(800);
    first->setTwipHeight(600);
    // create copies element 0: same parent, top, height, left and picture, and the new icon starts
    // hidden.
    forms::ImageView* second = form.Image1->create(1);
    QVERIFY(second);
    QVERIFY(second->isHidden());
    QCOMPARE(second->parentWidget(), first->parentWidget());
    QCOMPARE(second->twipTop(), 800.0f);
    QCOMPARE(second->twipHeight(), 600.0f);
    QCOMPARE(second->twipLeft(), 120.0f);
    // Equal cache keys show that the copy shares element 0's picture data.
    QCOMPARE(second->picture().cacheKey(), first->picture().cacheKey());
    // create refuses an index already in use and any index outside 0 to 255; indexes need not
    // follow one another, as 255 shows.
    QCOMPARE(form.Image1->create(1), nullptr);
    QCOMPARE(form.Image1->create(256), nullptr);
    QCOMPARE(form.Image1->create(-1), nullptr);
    QVERIFY(form.Image1->create(255));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
