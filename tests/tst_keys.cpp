#include "app/startup.h"
#include "tests/menufolder.h"
#include "tests/pointer.h"
#include "tests/scrollbarparts.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolTip>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace {

std::unique_ptr<Form1> startOn(const MenuFolder& folder, int entries, const QByteArray& tail = {}) {
    // Its installers are not there.
    folder.colourMenu(entries, "./not-there.sh", tail);
    std::unique_ptr<Form1> form = startTavelin();
    // The window's keys work while it is the active window.
    if (!QTest::qWaitForWindowActive(form.get()))
        return {};
    return form;
}

int keyNamed(const QString& name) {
    static const QMap<QString, int> keys = {
        {"Down", Qt::Key_Down},         {"Up", Qt::Key_Up},
        {"Home", Qt::Key_Home},         {"End", Qt::Key_End},
        {"PageDown", Qt::Key_PageDown}, {"PageUp", Qt::Key_PageUp},
    };
    return keys.value(name);
}

// Presses the keys named, one after another, where the keyboard focus is.
void press(const QString& sequence) {
    for (const QString& name : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(keyNamed(name)));
}

QColor previewColour(const Form1& form) {
    return centreColor(form.Image2->picture().image());
}

// Everything that a selection shows and keeps, to compare a selection by key with one by mouse.
struct Selection {
    QList<QSizeF> iconSizes;
    QColor preview;
    QString name;
    bool bold = false;
    QString description;
    bool notice = false;
    bool install = false;
    int selprog = 0;

    bool operator==(const Selection&) const = default;
};

Selection selectionOf(const Form1& form) {
    Selection selection;
    for (int i = 0; i < form.state.numprogs; ++i) {
        const forms::ImageView* icon = form.Image1->element(i);
        selection.iconSizes << QSizeF(icon->twipWidth(), icon->twipHeight());
    }
    selection.preview = previewColour(form);
    selection.name = form.Label1->text();
    selection.bold = form.Label1->isBold();
    selection.description = form.Label2->text();
    selection.notice = form.Label3->isVisible();
    selection.install = form.Command1->isVisible();
    selection.selprog = form.state.selprog;
    return selection;
}

// Counts the sizes that a widget takes, as the hover handler's growth shows them.
class ResizeCount : public QObject {
public:
    explicit ResizeCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Resize;
        return false;
    }
};

// The corners of a panel's border, where its light and its dark shade show.
QList<QColor> borderShades(QWidget* panel) {
    const QImage image = panel->grab().toImage();
    return {image.pixelColor(0, 0), image.pixelColor(1, 1),
            image.pixelColor(panel->width() - 1, panel->height() - 1),
            image.pixelColor(panel->width() - 2, panel->height() - 2)};
}

// What Qt tells assistive tools, as a screen reader's bridge would hear it.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    QAccessible::State changed;
};

QList<Heard>& heard() {
    static QList<Heard> events;
    return events;
}

void record(QAccessibleEvent* event) {
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    heard() << Heard{event->type(), event->object(), changed};
}

// The icons that took the accessible focus, in order.
QList<QObject*> focusedObjects() {
    QList<QObject*> objects;
    for (const Heard& event : heard()) {
        if (event.type == QAccessible::Focus && qobject_cast<forms::ImageView*>(event.object))
            objects << event.object;
    }
    return objects;
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keys_data();
    void keys();
    void keysWhateverHasTheFocus_data();
    void keysWhateverHasTheFocus();
    void keySelectsAsTheMouseDoes();
    void stepsGoOnFromWhereKeysLeftTheStrip();
    void stepDownAfterEndComesBackIntoRange();
    void returnAndEnterPressInstall_data();
    void returnAndEnterPressInstall();
    void heldKeyInstallsOnce_data();
    void heldKeyInstallsOnce();
    void keysAfterAStoppedRead_data();
    void keysAfterAStoppedRead();
    void escapeCloses_data();
    void escapeCloses();
    void noEntriesNoKeys_data();
    void noEntriesNoKeys();
    void focusOnTheStripWhenOpened();
    void focusShowsOnTheBorderOnly();
    void focusShowsOnceTheKeyboardIsUsed();
    void focusShowsOnInstall();
    void tabKeepsTheLayoutsOrder();
    void accessibleList();
    void accessibleLabelsAndInstall();
    void accessibleFocusFollowsTheSelection();
    void iconsNameThemWithoutTooltips();
};

void TestKeys::initTestCase() {
    QAccessible::installUpdateHandler(record);
    // As a screen reader's bridge switches it on: Qt tells assistive tools nothing until then.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestKeys::init() {
    parkPointer();
    heard().clear();
}

void TestKeys::keys_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("value");

    // Ten icons stand wholly in the panel; the selected icon is 700 twips high and must fit
    // into the 7185 twips inside the panel's border.
    QTest::newRow("Down selects the first") << 20 << "Down" << 0 << 0;
    QTest::newRow("Down, Down") << 20 << "Down Down" << 1 << 0;
    QTest::newRow("Up selects the first") << 20 << "Up" << 0 << 0;
    QTest::newRow("Home selects the first") << 20 << "Home" << 0 << 0;
    QTest::newRow("Page Down selects the first") << 20 << "PageDown" << 0 << 0;
    QTest::newRow("the tenth is in view")
        << 20 << "Down Down Down Down Down Down Down Down Down Down" << 9 << 0;
    QTest::newRow("the eleventh scrolls a pitch") << 20 << "Home PageDown" << 10 << 700;
    QTest::newRow("Down to the eleventh") << 20
                                          << "Down Down Down Down Down Down Down Down "
                                             "Down Down Down"
                                          << 10 << 700;
    QTest::newRow("back up keeps the strip") << 20 << "Home PageDown Up" << 9 << 700;
    // The range that a drag sets ends at 6855, where the last icon enlarged would reach 60 twips
    // under the border: keys take the strip on by whole pitches.
    QTest::newRow("End goes past the end of the range") << 20 << "End" << 19 << 7000;
    QTest::newRow("End, Down stays") << 20 << "End Down" << 19 << 7000;
    QTest::newRow("End, Up keeps the strip") << 20 << "End Up" << 18 << 7000;
    QTest::newRow("End, Page Up scrolls a pitch") << 20 << "End PageUp" << 9 << 6300;
    QTest::newRow("End, Home") << 20 << "End Home" << 0 << 0;
    QTest::newRow("Page Down past the end")
        << 20 << "Home PageDown PageDown PageDown" << 19 << 7000;
    QTest::newRow("Up at the first stays") << 20 << "Home Up" << 0 << 0;
    QTest::newRow("eleven entries, End") << 11 << "End" << 10 << 700;
    QTest::newRow("ten entries, End") << 10 << "End" << 9 << 0;
    QTest::newRow("five entries, End") << 5 << "End" << 4 << 0;
    QTest::newRow("one entry") << 1 << "Down Down End PageUp" << 0 << 0;
    QTest::newRow("256 entries, End") << 256 << "End" << 255 << 172200;
    QTest::newRow("256 entries, End, Page Up") << 256 << "End PageUp" << 245 << 171500;
}

void TestKeys::keys() {
    QFETCH(int, entries);
    QFETCH(QString, keys);
    QFETCH(int, selected);
    QFETCH(int, value);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries);
    QVERIFY(form);
    QVERIFY(!form->Command1->isVisible());

    press(keys);

    QCOMPARE(int(form->state.selprog), selected);
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(form->Label1->text(), QStringLiteral("Program %1").arg(selected));
    QCOMPARE(form->Label2->text(), QStringLiteral("Installs program %1, quickly").arg(selected));
    QCOMPARE(previewColour(*form), iconColour(selected));
    // The thumb stands where the strip is, and the strip as a drag to there places it.
    QCOMPARE(form->VScroll1->value(), value);
    QCOMPARE(form->VScroll1->widget()->sliderPosition(), qAbs(value));
    const forms::ImageView* icon = form->Image1->element(selected);
    QCOMPARE(icon->twipTop(), float(700 * selected + 100 - value));
    // The selected icon, enlarged, is wholly in view, the last one too.
    QCOMPARE(icon->twipHeight(), 700.0f);
    const QRect view = form->Picture1->client()->rect();
    QVERIFY2(view.contains(icon->geometry()),
             qPrintable(QStringLiteral("icon %1 at %2..%3 px, the panel's inside ends at %4")
                            .arg(selected)
                            .arg(icon->geometry().top())
                            .arg(icon->geometry().bottom())
                            .arg(view.bottom())));
    for (int i = 0; i < entries; ++i) {
        const float top = form->Image1->element(i)->twipTop();
        QVERIFY(top >= -1000 && top <= 7245 + 1000);
    }
    QCOMPARE(recorder.reports, QStringList());
}

void TestKeys::keysWhateverHasTheFocus_data() {
    QTest::addColumn<QString>("focus");

    QTest::newRow("strip") << "Picture1";
    QTest::newRow("preview panel") << "Picture2";
    QTest::newRow("scroll bar") << "VScroll1";
    QTest::newRow("INSTALL") << "Command1";
}

void TestKeys::keysWhateverHasTheFocus() {
    QFETCH(QString, focus);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    press("Down");
    QWidget* focused = form->findChild<QWidget*>(focus);
    QVERIFY(focused);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);

    press("End Up");

    QCOMPARE(int(form->state.selprog), 18);
    QCOMPARE(form->VScroll1->value(), 7000);
    QVERIFY(form->Command1->isVisible());
}

void TestKeys::keySelectsAsTheMouseDoes() {
    Selection byMouse;
    {
        MenuFolder folder;
        ReportRecorder recorder;
        const std::unique_ptr<Form1> form = startOn(folder, 5);
        QVERIFY(form);
        QTest::mouseMove(form->Image1->element(0), QPoint(10, 10));
        QTest::mouseMove(form->Image1->element(3), QPoint(10, 10));
        byMouse = selectionOf(*form);
    }
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 5);
    QVERIFY(form);
    press("Home");
    const ResizeCount growth(form->Image1->element(3));

    press("End Up");

    QCOMPARE(selectionOf(*form), byMouse);
    QCOMPARE(byMouse.selprog, 3);
    QCOMPARE(byMouse.iconSizes.value(3), QSizeF(700, 700));
    // The icon grew through the sizes between, as under the pointer.
    QVERIFY(growth.count > 2);
}

void TestKeys::stepsGoOnFromWhereKeysLeftTheStrip() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    press("End");
    QScrollBar* bar = form->VScroll1->widget();

    QTest::mouseClick(bar, Qt::LeftButton, {}, partOf(bar, QStyle::SC_ScrollBarSubLine).center());

    QCOMPARE(form->VScroll1->value(), 6155);
    QCOMPARE(form->Image1->element(19)->twipTop(), 7245.0f);
    // A step of the strip cancels the selection, as a drag does.
    QVERIFY(!form->Command1->isVisible());
    QCOMPARE(previewColour(*form), kDefaultColour);
    QCOMPARE(form->Label2->text(), QString());

    // With nothing selected, Down starts again from the first entry.
    press("Down");
    QCOMPARE(int(form->state.selprog), 0);
    QCOMPARE(form->VScroll1->value(), 0);
    QCOMPARE(form->Image1->element(0)->twipTop(), 100.0f);
}

// End takes the strip past the range that a drag sets; the arrow towards the end, which has no
// further to go, brings the strip back to that range's end.
void TestKeys::stepDownAfterEndComesBackIntoRange() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    press("End");
    QCOMPARE(form->VScroll1->value(), 7000);
    QScrollBar* bar = form->VScroll1->widget();

    QTest::mouseClick(bar, Qt::LeftButton, {}, partOf(bar, QStyle::SC_ScrollBarAddLine).center());

    QCOMPARE(form->VScroll1->value(), 6855);
    QCOMPARE(form->VScroll1->maximum(), 6855);
    QCOMPARE(bar->sliderPosition(), bar->maximum());
    QCOMPARE(form->Image1->element(19)->twipTop(), 6545.0f);
    QVERIFY(!form->Command1->isVisible());
}

void TestKeys::returnAndEnterPressInstall_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestKeys::returnAndEnterPressInstall() {
    QFETCH(int, key);
    QFETCH(int, modifiers);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);

    // INSTALL hidden: nothing to press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(recorder.reports, QStringList());

    // The installer named is not there, so INSTALL's click shows in its report.
    press("Down");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(recorder.reports, QStringList{"Error 900 / Installer not found"});
    QVERIFY(form->isVisible());
    QVERIFY(form->Command1->isVisible());
}

// A key held down repeats (here 30 times, a second of a fast repeat): the selection keys move on
// with it, but Return and Enter press INSTALL once only. X makes each repeat a release and a press
// at the same moment, which Qt marks as a repeat only when it sees both in time.
void TestKeys::heldKeyInstallsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("marked"); // Qt marked the repeats; else they come as release and press

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("Return, unmarked") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Enter on the keypad, unmarked")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
}

void TestKeys::heldKeyInstallsOnce() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, marked);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 12);
    QVERIFY(form);
    // Key events as the X server makes them, 33 ms apart, the first 250 ms before the repeats.
    quint64 time = 1000;
    const auto send = [&](QEvent::Type type, int held, Qt::KeyboardModifiers with, bool repeat) {
        QKeyEvent event(type, held, with, QString(), repeat);
        event.setTimestamp(time);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    const auto hold = [&](int held, Qt::KeyboardModifiers with, int repeats) {
        time += 1000;
        send(QEvent::KeyPress, held, with, false);
        time += 250;
        for (int i = 0; i < repeats; ++i, time += 33) {
            if (!marked)
                send(QEvent::KeyRelease, held, with, false);
            send(QEvent::KeyPress, held, with, marked);
        }
        send(QEvent::KeyRelease, held, with, false);
    };

    hold(Qt::Key_Down, Qt::NoModifier, 4);
    QCOMPARE(int(form->state.selprog), 4);

    // The installer named is not there, so each press of INSTALL shows in a report of its own.
    hold(key, Qt::KeyboardModifiers(modifiers), 30);
    QCOMPARE(recorder.reports, QStringList{"Error 900 / Installer not found"});
    // Pressed again, it installs again.
    hold(key, Qt::KeyboardModifiers(modifiers), 0);
    QCOMPARE(recorder.reports.size(), 2);
    QVERIFY(form->isVisible());
}

void TestKeys::keysAfterAStoppedRead_data() {
    QTest::addColumn<int>("entries"); // read whole before the read stops
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("name");

    const QByteArray badPicture = "Broken\r\nmissing.png\r\n./not-there.sh\r\nAbout it\r\n";
    QTest::newRow("Down selects the first") << 3 << badPicture << "Down" << 0 << "Program 0";
    QTest::newRow("Down, Down") << 3 << badPicture << "Down Down" << 1 << "Program 1";
    QTest::newRow("Up selects the first") << 3 << badPicture << "Up" << 0 << "Program 0";
    // The icon whose picture failed is not in its place; the keys stop before it.
    QTest::newRow("End, Down stays at the last icon placed")
        << 3 << badPicture << "End Down" << 2 << "Program 2";
    // The entry that the read stopped in has its icon in place once its picture was loaded.
    const QByteArray noDescription = "Cut\r\nicon0.png\r\n./not-there.sh\r\n";
    QTest::newRow("End selects the entry cut short") << 3 << noDescription << "End" << 3 << "Cut";
    QTest::newRow("Page Down") << 3 << noDescription << "Home PageDown" << 3 << "Cut";
    // The strip does not scroll after a read that stopped, for the keys as for the scroll bar.
    QTest::newRow("past the panel") << 12 << badPicture << "End" << 11 << "Program 11";
}

// After a read that stopped the strip shows the icons the loader placed, and the keys pick among
// them as in any other window, starting from none picked although INSTALL shows.
void TestKeys::keysAfterAStoppedRead() {
    QFETCH(int, entries);
    QFETCH(QByteArray, tail);
    QFETCH(QString, keys);
    QFETCH(int, selected);
    QFETCH(QString, name);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, entries, tail);
    QVERIFY(form);
    QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
    QCOMPARE(int(form->state.numprogs), 0);
    QVERIFY(form->Command1->isVisible());
    const float top = form->Image1->element(selected)->twipTop();

    press(keys);

    QCOMPARE(int(form->state.selprog), selected);
    QCOMPARE(form->Image1->current(), selected);
    QCOMPARE(form->Label1->text(), name);
    QVERIFY(form->Label1->isBold());
    QCOMPARE(previewColour(*form), iconColour(selected < entries ? selected : 0));
    QCOMPARE(form->Image1->element(selected)->twipHeight(), 700.0f);
    QCOMPARE(form->Image1->element(selected)->twipTop(), top);
    QCOMPARE(form->VScroll1->value(), 0);
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(recorder.reports.size(), 1);
}

void TestKeys::escapeCloses_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("a menu read whole") << QByteArray() << QStringList();
    QTest::newRow("after Error 500")
        << QByteArray("Broken\r\nmissing.png\r\n") << QStringList{"Error 500 / File Open Error"};
}

void TestKeys::escapeCloses() {
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, reports);

    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3, tail);
    QVERIFY(form);
    QCOMPARE(recorder.reports, reports);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    QTRY_VERIFY(!form->isVisible());
}

void TestKeys::noEntriesNoKeys_data() {
    QTest::addColumn<QByteArray>("menu"); // "none": no menu file
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("no entries") << MenuFolder::entries(0) << QStringList();
    QTest::newRow("no menu file, Error 300")
        << QByteArray("none") << QStringList{"Error 300 / File Open Error"};
    QTest::newRow("the first picture fails, Error 500")
        << QByteArray("\r\nFirst\r\nmissing.png\r\n./not-there.sh\r\nAbout\r\n")
        << QStringList{"Error 500 / File Open Error"};
    QTest::newRow("ends after the first name, Error 500")
        << QByteArray("\r\nFirst\r\n") << QStringList{"Error 500 / File Open Error"};
}

// No icon placed, no program to pick: the keys do nothing, INSTALL's and Escape's included.
void TestKeys::noEntriesNoKeys() {
    QFETCH(QByteArray, menu);
    QFETCH(QStringList, reports);

    MenuFolder folder;
    if (menu != "none")
        folder.menu(menu);
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const forms::ImageView* icon = form->Image1->element(0);
    const QSizeF size(icon->twipWidth(), icon->twipHeight());
    const bool installShown = form->Command1->isVisible();
    // Only a complete read hides INSTALL.
    QCOMPARE(installShown, !reports.isEmpty());

    press("Down Up Home End PageDown PageUp");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(QApplication::focusWidget(), key);

    QCOMPARE(form->Command1->isVisible(), installShown);
    QVERIFY(form->Label3->isVisible());
    QCOMPARE(form->Label1->text(), QStringLiteral("Select a Program"));
    QVERIFY(!form->Label1->isBold());
    QCOMPARE(QSizeF(icon->twipWidth(), icon->twipHeight()), size);
    QCOMPARE(icon->twipTop(), 120.0f);
    QCOMPARE(form->VScroll1->maximum(), 32767);
    QVERIFY(form->isVisible());
    QCOMPARE(recorder.reports, reports);
}

void TestKeys::focusOnTheStripWhenOpened() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    QCOMPARE(QApplication::focusWidget(), form->Picture1);
}

void TestKeys::focusShowsOnTheBorderOnly() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    forms::PictureBox* strip = form->Picture1;
    QVERIFY(strip->hasFocus());
    // Worked from the keyboard: a key that does nothing else.
    QTest::keyClick(strip, Qt::Key_A);
    const QImage focused = strip->grab().toImage();

    QTest::keyClick(strip, Qt::Key_Tab);
    QVERIFY(!strip->hasFocus());
    const QImage unfocused = strip->grab().toImage();

    // Inside the border nothing changes; the border itself takes the highlight colour.
    const QRect inside = strip->contentsRect();
    QCOMPARE(focused.copy(inside), unfocused.copy(inside));
    QVERIFY(focused != unfocused);
    const QColor highlight = strip->palette().color(QPalette::Highlight);
    for (const QPoint corner : {QPoint(0, 0), QPoint(strip->width() - 1, strip->height() - 1)}) {
        const QColor shade = focused.pixelColor(corner);
        QVERIFY2(shade.rgb() == highlight.lighter(140).rgb() ||
                     shade.rgb() == highlight.darker(140).rgb(),
                 qPrintable(shade.name()));
        QVERIFY(unfocused.pixelColor(corner) != shade);
    }
}

void TestKeys::focusShowsOnceTheKeyboardIsUsed() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    forms::PictureBox* strip = form->Picture1;
    QVERIFY(strip->hasFocus());

    // Opened, and only pointed at: both panels have the same plain sunken border, although the
    // strip has the focus.
    const QList<QColor> plain = borderShades(form->Picture2);
    QCOMPARE(borderShades(strip), plain);
    QTest::mouseMove(form->Image1->element(1), QPoint(10, 10));
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(borderShades(strip), plain);

    // A key shows where the focus is.
    QTest::keyClick(strip, Qt::Key_Down);
    QVERIFY(borderShades(strip) != plain);

    // A mouse button hides it again, also where the click keeps the focus where it was.
    QTest::mouseClick(form->Image1->element(0), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(strip->hasFocus());
    QCOMPARE(borderShades(strip), plain);
}

void TestKeys::focusShowsOnInstall() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    forms::CommandButton* install = form->Command1;
    press("Down");
    QVERIFY(install->isVisible());
    const QImage plain = install->grab().toImage();

    // Tab goes strip, preview, scroll bar, INSTALL.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), install);
    QVERIFY(install->grab().toImage() != plain);

    // Focused by the mouse, INSTALL looks as it always does.
    QTest::mouseClick(form->Picture2, Qt::LeftButton, {}, QPoint(5, 5));
    install->setFocus(Qt::MouseFocusReason);
    QVERIFY(install->hasFocus());
    QCOMPARE(install->grab().toImage(), plain);
}

void TestKeys::tabKeepsTheLayoutsOrder() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    press("Down");
    const QList<QWidget*> order = {form->Picture2, form->VScroll1->widget(), form->Command1,
                                   form->Picture1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestKeys::accessibleList() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 13);
    QVERIFY(form);

    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(form->Picture1);
    QVERIFY(strip);
    QCOMPARE(strip->role(), QAccessible::List);
    QCOMPARE(strip->childCount(), 13);
    for (int i = 0; i < 13; ++i) {
        QAccessibleInterface* item = strip->child(i);
        QVERIFY(item);
        QCOMPARE(item->object(), form->Image1->element(i));
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Program %1").arg(i));
        QCOMPARE(item->text(QAccessible::Description),
                 QStringLiteral("Installs program %1, quickly").arg(i));
        QCOMPARE(item->parent(), strip);
        QCOMPARE(strip->indexOfChild(item), i);
        QVERIFY(item->state().selectable);
        QVERIFY(!item->state().selected);
        // Icon 11 stands under the panel's bottom edge, and those after it are parked further down.
        QCOMPARE(bool(item->state().offscreen), i >= 11);
    }
    // The preview panel stays a plain pane.
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Picture2)->role(), QAccessible::Pane);
}

void TestKeys::accessibleLabelsAndInstall() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 3);
    QVERIFY(form);
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(form->Label1);
    QAccessibleInterface* description = QAccessible::queryAccessibleInterface(form->Label2);
    QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Select a Program"));
    QCOMPARE(description->text(QAccessible::Name),
             QStringLiteral("Select a Program from the Left"));

    press("Down Down");

    QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Program 1"));
    QCOMPARE(description->text(QAccessible::Name), QStringLiteral("Installs program 1, quickly"));
    const auto changedNames = [](QObject* object) {
        return std::count_if(heard().cbegin(), heard().cend(), [object](const Heard& event) {
            return event.type == QAccessible::NameChanged && event.object == object;
        });
    };
    QVERIFY(changedNames(form->Label1) > 0);
    QVERIFY(changedNames(form->Label2) > 0);
    QAccessibleInterface* install = QAccessible::queryAccessibleInterface(form->Command1);
    QCOMPARE(install->text(QAccessible::Name), QStringLiteral("Install"));
    QVERIFY(install->text(QAccessible::Description).contains(QStringLiteral("Program 1")));

    QTest::mouseMove(form->Image1->element(2), QPoint(10, 10));
    QVERIFY(install->text(QAccessible::Description).contains(QStringLiteral("Program 2")));
}

void TestKeys::accessibleFocusFollowsTheSelection() {
    MenuFolder folder;
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startOn(folder, 20);
    QVERIFY(form);
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(form->Picture1);
    const auto item = [&](int index) {
        return QAccessible::queryAccessibleInterface(form->Image1->element(index));
    };
    heard().clear();

    press("Down Down");
    QCOMPARE(focusedObjects(),
             (QList<QObject*>{form->Image1->element(0), form->Image1->element(1)}));
    QVERIFY(item(1)->state().focused);
    QVERIFY(item(1)->state().selected);
    QVERIFY(!item(0)->state().focused);
    QVERIFY(!item(0)->state().selected);
    QCOMPARE(strip->focusChild(), item(1));

    // By mouse too; moves over the selected icon announce nothing new.
    heard().clear();
    QTest::mouseMove(form->Image1->element(4), QPoint(10, 10));
    QTest::mouseMove(form->Image1->element(4), QPoint(12, 12));
    QCOMPARE(focusedObjects(), QList<QObject*>{form->Image1->element(4)});
    QVERIFY(item(4)->state().selected);
    const bool leftOne = std::any_of(heard().cbegin(), heard().cend(), [&](const Heard& event) {
        return event.type == QAccessible::StateChanged &&
               event.object == form->Image1->element(1) && event.changed.selected;
    });
    QVERIFY(leftOne);

    // A scroll cancels the selection: no item is selected any more.
    heard().clear();
    QScrollBar* bar = form->VScroll1->widget();
    QTest::mouseClick(bar, Qt::LeftButton, {}, partOf(bar, QStyle::SC_ScrollBarAddLine).center());
    QVERIFY(!item(4)->state().selected);
    QVERIFY(!item(4)->state().focused);
    QVERIFY(focusedObjects().isEmpty());

    // Selecting the same entry again is announced again.
    QTest::mouseMove(form->Image1->element(4), QPoint(10, 10));
    QCOMPARE(focusedObjects(), QList<QObject*>{form->Image1->element(4)});
}

void TestKeys::iconsNameThemWithoutTooltips() {
    MenuFolder folder;
    ReportRecorder recorder;
    folder.picture("icon.png", kDefaultColour);
    folder.menu("\r\n<b>Bold</b>  &amp;\r\nicon.png\r\n./x.sh\r\ndescription\r\n"
                "\r\nicon.png\r\n./y.sh\r\nno name\r\n");
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(int(form->state.numprogs), 2);

    // A tooltip would cover the next icon and the scroll bar; the name shows above the panels.
    for (int i = 0; i < 2; ++i) {
        forms::ImageView* icon = form->Image1->element(i);
        const QPoint inside(10, 10);
        QHelpEvent help(QEvent::ToolTip, inside, icon->mapToGlobal(inside));
        QApplication::sendEvent(icon, &help);
        QVERIFY(!QToolTip::isVisible());
        QCOMPARE(icon->toolTip(), QString());
    }
    QCOMPARE(
        QAccessible::queryAccessibleInterface(form->Image1->element(0))->text(QAccessible::Name),
        QStringLiteral("<b>Bold</b>  &amp;"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Image1->element(0))
                 ->text(QAccessible::Description),
             QStringLiteral("description"));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
