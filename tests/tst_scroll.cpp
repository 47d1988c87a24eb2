#include "app/startup.h"
#include "browse/scroll.h"
#include "tests/menufolder.h"
#include "tests/pointer.h"
#include "tests/scrollbarparts.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

namespace {

const QColor kIconColour(200, 40, 40);
// Picture1's height in the layout, and where icons that leave it are parked.
constexpr float kPanelHeight = 7245;
constexpr float kParkedAbove = -1000;
constexpr float kParkedBelow = kPanelHeight + 1000;

using Tops = QMap<int, float>;

// A real drag: press the thumb, move the pointer with the button held to height y of the bar in
// `steps` moves, release it there.
void dragThumb(QScrollBar* bar, int y, int steps = 6) {
    const QPoint grip = partOf(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(bar, QPoint(grip.x(), grip.y() + (y - grip.y()) * step / steps));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grip.x(), y));
}

// Puts the thumb where the bar shows v while the thumb is held, as a drag does: Qt reports a
// position change of a held slider with sliderMoved. The value 0 is at the top of the track, so
// a negative range runs down the track from 0 to the maximum.
void holdThumbAt(forms::VScrollBar* scrollBar, int v) {
    QScrollBar* bar = scrollBar->widget();
    bar->setSliderDown(true);
    bar->setSliderPosition(scrollBar->maximum() < 0 ? -v : v);
    bar->setSliderDown(false);
}

// Turns the wheel over the middle of a widget. Qt hands a wheel event from the window system to
// the widget under the pointer and on to its parents while they ignore it, but one sent by a
// test to that widget alone: the test passes it on the same way.
void turnWheel(QWidget* widget, QPoint angle) {
    for (QWidget* receiver = widget; receiver; receiver = receiver->parentWidget()) {
        const QPointF centre = QRectF(widget->rect()).center();
        const QPointF position = widget->mapTo(receiver, centre);
        QWheelEvent wheel(position, widget->mapToGlobal(centre), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(receiver, &wheel);
        if (wheel.isAccepted() || receiver->isWindow())
            return;
    }
}

QList<float> topsOf(const Form1& form) {
    QList<float> tops;
    for (int i = 0; i < form.state.numprogs; ++i)
        tops << form.Image1->element(i)->twipTop();
    return tops;
}

void checkParked(const Form1& form) {
    for (float top : topsOf(form))
        QVERIFY2(top >= kParkedAbove && top <= kParkedBelow, qPrintable(QString::number(top)));
}

QColor previewColour(const Form1& form) {
    return centreColor(form.Image2->picture().image());
}

// Writes a menu of `entries` entries with a default picture and starts the window on it.
std::unique_ptr<Form1> startOn(const MenuFolder& folder, int entries,
                               const QByteArray& defaultPicture = "default.png") {
    folder.picture("default.png", kDefaultColour);
    folder.picture("icon.png", kIconColour);
    folder.menu(entries ? MenuFolder::entries(entries, defaultPicture)
                        : defaultPicture + QByteArray("\r\n"));
    std::unique_ptr<Form1> form = startTavelin();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return {};
    return form;
}

} // namespace

class TestScroll : public QObject {
    Q_OBJECT

private slots:
    void init() { parkPointer(); }
    void firstDragKeepsThumbPlace_data();
    void firstDragKeepsThumbPlace();
    void handlerSeesTheDraggedValue();
    void settingTheMaximumRaisesNothing();
    void maximum_data();
    void maximum();
    void tops_data();
    void tops();
    void realDrag_data();
    void realDrag();
    void cancelsSelection();
    void stepsScrollAsADragDoes_data();
    void stepsScrollAsADragDoes();
    void stepThatMovesNothingKeepsTheSelection_data();
    void stepThatMovesNothingKeepsTheSelection();
    void valueFromOutsideScrollsAsADragDoes();
    void secondDragKeepsPreview();
    void defaultPictureWrittenOnWindows();
    void defaultPictureFails_data();
    void defaultPictureFails();
};

void TestScroll::firstDragKeepsThumbPlace_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("icon");
    QTest::addColumn<float>("top");

    QTest::newRow("range turns negative") << 10 << -73 << 0 << 173.0f;
    QTest::newRow("range shrinks") << 20 << 3428 << 5 << 172.0f;
    QTest::newRow("range grows") << 256 << 86030 << 123 << 170.0f;
}

void TestScroll::firstDragKeepsThumbPlace() {
    QFETCH(int, entries);
    QFETCH(int, value);
    QFETCH(int, icon);
    QFETCH(float, top);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);
    const QSignalSpy scrolled(form->VScroll1, &forms::VScrollBar::scrolled);

    // Halfway down the track of the bar's first range, 0 to 32767.
    holdThumbAt(form->VScroll1, 16384);

    // The handler ran once: the new range put the thumb's place halfway down the new range,
    // and that did not run it again.
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(form->VScroll1->value(), value);
    QCOMPARE(form->Image1->element(icon)->twipTop(), top);
    const QScrollBar* bar = form->VScroll1->widget();
    QCOMPARE(bar->maximum(), qAbs(form->VScroll1->maximum()));
    QCOMPARE(bar->sliderPosition(), qAbs(value));
    checkParked(*form);
}

void TestScroll::handlerSeesTheDraggedValue() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    holdThumbAt(form->VScroll1, 1);
    const QSignalSpy scrolled(form->VScroll1, &forms::VScrollBar::scrolled);

    // Qt announces the move before it changes the bar's value; the handler places the strip
    // from the value the thumb was moved to all the same.
    holdThumbAt(form->VScroll1, 500);

    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(form->VScroll1->value(), 500);
    QCOMPARE(form->Image1->element(0)->twipTop(), -400.0f);
    QCOMPARE(form->Image1->element(10)->twipTop(), 6600.0f);
}

void TestScroll::settingTheMaximumRaisesNothing() {
    QWidget window;
    auto* scrollBar = new forms::VScrollBar(&window);
    QScrollBar* bar = scrollBar->widget();
    const QSignalSpy scrolled(scrollBar, &forms::VScrollBar::scrolled);
    bar->setSliderDown(true);
    bar->setSliderPosition(16384);
    QCOMPARE(scrolled.count(), 1);

    // Held, the thumb keeps its place: halfway down a range from 0 to -1000.
    scrollBar->setMaximum(-1000);
    QCOMPARE(scrollBar->value(), -500);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 1000);
    QCOMPARE(bar->sliderPosition(), 500);

    // Let go, the value is kept and brought into the new range.
    bar->setSliderDown(false);
    scrollBar->setMaximum(-200);
    QCOMPARE(scrollBar->value(), -200);
    QCOMPARE(bar->sliderPosition(), 200);
    scrollBar->setMaximum(200);
    QCOMPARE(scrollBar->value(), 0);
    scrollBar->setValue(150);
    scrollBar->setMaximum(100);
    QCOMPARE(scrollBar->value(), 100);
    scrollBar->setMaximum(-50);
    QCOMPARE(scrollBar->value(), 0);
    QCOMPARE(scrollBar->minimum(), 0);
    QCOMPARE(scrolled.count(), 1);
}

void TestScroll::maximum_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("maximum");

    QTest::newRow("no entries") << 0 << -7145;
    QTest::newRow("10 entries") << 10 << -145;
    QTest::newRow("11 entries") << 11 << 555;
    QTest::newRow("47 entries") << 47 << 25755;
    QTest::newRow("256 entries") << 256 << 172055;
}

void TestScroll::maximum() {
    QFETCH(int, entries);
    QFETCH(int, maximum);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);
    QCOMPARE(form->VScroll1->maximum(), 32767);

    holdThumbAt(form->VScroll1, 1);

    QCOMPARE(form->VScroll1->maximum(), maximum);
    QCOMPARE(form->VScroll1->minimum(), 0);
    const int value = form->VScroll1->value();
    QVERIFY(value >= qMin(0, maximum) && value <= qMax(0, maximum));
    const QScrollBar* bar = form->VScroll1->widget();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), qAbs(maximum));
    QVERIFY(!form->Command1->isVisible());
    if (entries == 0) {
        // Nothing to place: the layout's icon keeps its place.
        QCOMPARE(form->Image1->element(0)->twipTop(), 120.0f);
    }
    QCOMPARE(recorder.reports, QStringList());
}

void TestScroll::tops_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("value");
    QTest::addColumn<Tops>("tops");

    QTest::newRow("10 entries at 0") << 10 << 0 << Tops{{0, 100}, {9, 6400}};
    QTest::newRow("10 entries at the maximum") << 10 << -145 << Tops{{0, 245}, {9, 6545}};
    QTest::newRow("11 entries at the maximum") << 11 << 555 << Tops{{0, -455}, {10, 6545}};
    QTest::newRow("13 entries at 0") << 13 << 0 << Tops{{0, 100}, {11, 7800}, {12, kParkedBelow}};
    QTest::newRow("20 entries at the maximum")
        << 20 << 6855 << Tops{{0, kParkedAbove}, {8, kParkedAbove}, {9, -455}, {19, 6545}};
    QTest::newRow("47 entries at the maximum")
        << 47 << 25755 << Tops{{0, kParkedAbove}, {35, kParkedAbove}, {36, -455}, {46, 6545}};
    QTest::newRow("256 entries at 0")
        << 256 << 0 << Tops{{0, 100}, {11, 7800}, {12, kParkedBelow}, {255, kParkedBelow}};
    QTest::newRow("256 entries at the maximum")
        << 256 << 172055 << Tops{{0, kParkedAbove}, {244, kParkedAbove}, {245, -455}, {255, 6545}};
    QTest::newRow("999 above stays") << 14 << 1099 << Tops{{0, -999}, {1, -299}};
    QTest::newRow("exactly 1000 above stays") << 14 << 1100 << Tops{{0, -1000}, {1, -300}};
    QTest::newRow("1001 above is parked") << 14 << 1101 << Tops{{0, kParkedAbove}, {1, -301}};
    QTest::newRow("999 below stays")
        << 14 << 256 << Tops{{11, 7544}, {12, kParkedBelow - 1}, {13, kParkedBelow}};
    QTest::newRow("exactly 1000 below stays")
        << 14 << 255 << Tops{{11, 7545}, {12, kParkedBelow}, {13, kParkedBelow}};
    QTest::newRow("1001 below is parked")
        << 14 << 254 << Tops{{11, 7546}, {12, kParkedBelow}, {13, kParkedBelow}};
}

void TestScroll::tops() {
    QFETCH(int, entries);
    QFETCH(int, value);
    QFETCH(Tops, tops);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);

    // The first drag sets the range, and a negative range takes the value to 0; a second drag
    // reaches the value unless the first already did.
    holdThumbAt(form->VScroll1, 1);
    if (form->VScroll1->value() != value)
        holdThumbAt(form->VScroll1, value);

    QCOMPARE(form->VScroll1->value(), value);
    for (auto [index, top] : tops.asKeyValueRange()) {
        const forms::ImageView* icon = form->Image1->element(index);
        QCOMPARE(icon->twipTop(), top);
        QCOMPARE(icon->y(), forms::twipsToPixels(top));
        QCOMPARE(icon->twipLeft(), 120.0f);
    }
    checkParked(*form);
}

void TestScroll::realDrag_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("moves");

    QTest::newRow("10 entries, one move") << 10 << -145 << 1;
    QTest::newRow("10 entries, several moves") << 10 << -145 << 6;
    QTest::newRow("20 entries, one move") << 20 << 6855 << 1;
    QTest::newRow("256 entries, one move") << 256 << 172055 << 1;
    QTest::newRow("256 entries, several moves") << 256 << 172055 << 6;
}

void TestScroll::realDrag() {
    QFETCH(int, entries);
    QFETCH(int, maximum);
    QFETCH(int, moves);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);
    QScrollBar* bar = form->VScroll1->widget();
    const QSignalSpy scrolled(form->VScroll1, &forms::VScrollBar::scrolled);

    // The first drag of all, straight to the bottom of the bar.
    dragThumb(bar, bar->height() - 1, moves);

    QVERIFY(scrolled.count() > 0);
    QCOMPARE(form->VScroll1->value(), maximum);
    QCOMPARE(form->VScroll1->maximum(), maximum);
    // The last icon stands one margin above the panel's bottom edge, fully in view.
    const forms::ImageView* last = form->Image1->element(entries - 1);
    QCOMPARE(last->twipTop(), kPanelHeight - 700);
    QVERIFY(last->isVisible());
    QCOMPARE(last->visibleRegion(), QRegion(last->rect()));
    QVERIFY(form->Picture1->client()->rect().contains(last->geometry()));
    checkParked(*form);

    dragThumb(bar, 0, moves);

    QCOMPARE(form->VScroll1->value(), 0);
    QCOMPARE(form->Image1->element(0)->twipTop(), 100.0f);
    QCOMPARE(form->Image1->element(0)->visibleRegion(), QRegion(form->Image1->element(0)->rect()));
    checkParked(*form);
    QCOMPARE(recorder.reports, QStringList());
}

void TestScroll::cancelsSelection() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    forms::ImageView* icon = form->Image1->element(2);
    QTest::mouseMove(icon, QPoint(10, 10));
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(previewColour(*form), kIconColour);

    QScrollBar* bar = form->VScroll1->widget();
    dragThumb(bar, bar->height() - 1);

    QCOMPARE(form->VScroll1->value(), 6855);
    QCOMPARE(form->Image1->element(0)->twipTop(), kParkedAbove);
    QCOMPARE(form->Image1->element(19)->twipTop(), 6545.0f);
    QCOMPARE(previewColour(*form), kDefaultColour);
    QVERIFY(form->Label3->isVisible());
    QCOMPARE(form->Label2->text(), QString());
    QVERIFY(!form->Command1->isVisible());
    // The name stays, and so do the enlarged icon and the entry last picked.
    QVERIFY(form->Label1->isBold());
    QCOMPARE(form->Label1->text(), QStringLiteral("Program 2"));
    QCOMPARE(icon->twipWidth(), 700.0f);
    QCOMPARE(icon->twipHeight(), 700.0f);
    QCOMPARE(int(form->state.selprog), 2);
}

void TestScroll::stepsScrollAsADragDoes_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("value");

    QTest::newRow("down arrow") << 20 << "arrow" << 700;
    QTest::newRow("down arrow twice") << 20 << "arrow twice" << 1400;
    QTest::newRow("track below the thumb, a page") << 47 << "track" << 7000;
    QTest::newRow("track below the thumb, to the end") << 20 << "track" << 6855;
    QTest::newRow("wheel over the bar, one notch") << 20 << "bar wheel -120" << 700;
    QTest::newRow("wheel over the strip, one notch") << 20 << "strip wheel -120" << 700;
    QTest::newRow("wheel over an icon, two notches") << 20 << "icon wheel -240" << 1400;
    QTest::newRow("fine wheel, a quarter notch") << 20 << "strip wheel -30" << 175;
    QTest::newRow("wheel past the end") << 12 << "bar wheel -360" << 1255;
    // A short strip's range runs from 0 down to its negative maximum as the thumb goes down.
    QTest::newRow("down arrow, 10 entries") << 10 << "arrow" << -145;
}

void TestScroll::stepsScrollAsADragDoes() {
    QFETCH(int, entries);
    QFETCH(QString, action);
    QFETCH(int, value);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    QVERIFY(form->Command1->isVisible());
    const QSignalSpy scrolled(form->VScroll1, &forms::VScrollBar::scrolled);
    QScrollBar* bar = form->VScroll1->widget();

    const QStringList words = action.split(QLatin1Char(' '));
    if (words[0] == "arrow") {
        for (int i = 0; i < (words.size() > 1 ? 2 : 1); ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              partOf(bar, QStyle::SC_ScrollBarAddLine).center());
    } else if (words[0] == "track") {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          partOf(bar, QStyle::SC_ScrollBarAddPage).center());
    } else {
        QWidget* target = words[0] == "bar"     ? static_cast<QWidget*>(bar)
                          : words[0] == "strip" ? form->Picture1->client()
                                                : form->Image1->element(2);
        turnWheel(target, QPoint(0, words[2].toInt()));
    }

    // The thumb moved by a pitch a step or a notch, or by a page of ten icons, in the range that
    // a drag sets, and the strip followed it as it follows a drag.
    QCOMPARE(scrolled.count(), 0);
    QCOMPARE(form->VScroll1->value(), value);
    QCOMPARE(form->VScroll1->maximum(), 700 * entries - 7145);
    QCOMPARE(bar->sliderPosition(), qAbs(value));
    QCOMPARE(form->Image1->element(0)->twipTop(), qMax(100.0f - value, kParkedAbove));
    QCOMPARE(form->Image1->element(entries - 1)->twipTop(),
             qMin(700.0f * (entries - 1) + 100 - value, kParkedBelow));
    checkParked(*form);
    // And the selection is cancelled, as by a drag.
    QVERIFY(!form->Command1->isVisible());
    QVERIFY(form->Label3->isVisible());
    QCOMPARE(previewColour(*form), kDefaultColour);
    QCOMPARE(form->Label2->text(), QString());
    QCOMPARE(recorder.reports, QStringList());
}

void TestScroll::stepThatMovesNothingKeepsTheSelection_data() {
    QTest::addColumn<QString>("action");

    QTest::newRow("up arrow") << "arrow";
    QTest::newRow("bar's key towards the top") << "key";
    QTest::newRow("wheel up") << "wheel";
    QTest::newRow("sideways wheel") << "sideways";
}

void TestScroll::stepThatMovesNothingKeepsTheSelection() {
    QFETCH(QString, action);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    const QList<float> tops = topsOf(*form);
    const qint64 preview = form->Image2->picture().cacheKey();
    QScrollBar* bar = form->VScroll1->widget();

    // At the top of the track already: the thumb cannot go further up.
    if (action == "arrow") {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          partOf(bar, QStyle::SC_ScrollBarSubLine).center());
    } else if (action == "key") {
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Right);
    } else {
        turnWheel(bar, action == "wheel" ? QPoint(0, 120) : QPoint(120, 0));
    }

    QCOMPARE(form->VScroll1->value(), 0);
    QCOMPARE(topsOf(*form), tops);
    QVERIFY(form->Command1->isVisible());
    QVERIFY(!form->Label3->isVisible());
    QCOMPARE(form->Image2->picture().cacheKey(), preview);
    QCOMPARE(form->Label2->text(), QStringLiteral("Installs program 1, quickly"));
}

void TestScroll::valueFromOutsideScrollsAsADragDoes() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    holdThumbAt(form->VScroll1, 1);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    const QSignalSpy scrolled(form->VScroll1, &forms::VScrollBar::scrolled);

    // What the bar's "Scroll here" and an assistive tool do: put a value on Qt's bar.
    form->VScroll1->widget()->setValue(2000);

    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(form->VScroll1->value(), 2000);
    QCOMPARE(form->Image1->element(3)->twipTop(), 200.0f);
    QVERIFY(!form->Command1->isVisible());
}

void TestScroll::secondDragKeepsPreview() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    holdThumbAt(form->VScroll1, 500);
    QCOMPARE(previewColour(*form), kDefaultColour);

    // Were the default picture read again, the preview would now go empty.
    QVERIFY(QFile::remove(folder.path("default.png")));
    holdThumbAt(form->VScroll1, 600);

    QCOMPARE(previewColour(*form), kDefaultColour);
    QCOMPARE(form->Image1->element(0)->twipTop(), -500.0f);
    QVERIFY(!form->Command1->isVisible());

    // A further notification at the same value places every icon where it already is.
    const QList<float> tops = topsOf(*form);
    VScroll1_Scroll(*form);
    QCOMPARE(topsOf(*form), tops);
    QCOMPARE(previewColour(*form), kDefaultColour);
}

// A menu written on Windows names DEFAULT.PNG: the drag brings back the picture that the loader
// found for it.
void TestScroll::defaultPictureWrittenOnWindows() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20, ".\\DEFAULT.PNG");
    QVERIFY(form);
    QCOMPARE(previewColour(*form), kDefaultColour);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    QCOMPARE(previewColour(*form), kIconColour);

    holdThumbAt(form->VScroll1, 500);

    QCOMPARE(previewColour(*form), kDefaultColour);
    QCOMPARE(recorder.reports, QStringList());
}

void TestScroll::defaultPictureFails_data() {
    QTest::addColumn<QByteArray>("defaultPicture");
    QTest::addColumn<QString>("breakage");

    QTest::newRow("default picture deleted") << QByteArray("default.png") << "delete";
    QTest::newRow("default picture no longer a picture") << QByteArray("default.png") << "spoil";
    QTest::newRow("no default picture named") << QByteArray() << "";
}

void TestScroll::defaultPictureFails() {
    QFETCH(QByteArray, defaultPicture);
    QFETCH(QString, breakage);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20, defaultPicture);
    QVERIFY(form);
    if (breakage == "delete")
        QVERIFY(QFile::remove(folder.path("default.png")));
    else if (breakage == "spoil")
        folder.file("default.png", "not a picture");
    // A first drag, with nothing selected, sets the range.
    holdThumbAt(form->VScroll1, 1);

    for (int value : {500, 600}) {
        QTest::mouseMove(form->Image1->element(1), QPoint(10, 10 + value / 100));
        QVERIFY(form->Command1->isVisible());
        QVERIFY(!form->Image2->picture().isNull());

        holdThumbAt(form->VScroll1, value);

        // The preview is left empty, and the drag goes on as always.
        QVERIFY(form->Image2->picture().isNull());
        QVERIFY(!form->Command1->isVisible());
        QVERIFY(form->Label3->isVisible());
        QCOMPARE(form->Label2->text(), QString());
        QCOMPARE(form->VScroll1->maximum(), 6855);
        QCOMPARE(form->Image1->element(0)->twipTop(), float(100 - value));
    }
    QCOMPARE(recorder.reports, QStringList());
}

QTEST_MAIN(TestScroll)
#include "tst_scroll.moc"
