#include "app/startup.h"
#include "tests/menufolder.h"
#include "tests/pointer.h"
#include "tests/standarderror.h"

#include <QResizeEvent>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Records every size a widget takes, in pixels. Qt resizes a visible widget at once and sends it
// the resize event there and then, so the log shows each step of a growth.
class SizeLog : public QObject {
public:
    explicit SizeLog(QWidget* widget) { widget->installEventFilter(this); }

    QList<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
};

// The pixel sizes that a growth of `icon` shows: every size from 600 to 700 twips, the height
// set before the width, with its edges rounded to pixels where it lies; only the settings that
// change the size in pixels show.
QList<QSize> growthOf(const forms::ImageView* icon) {
    QList<QSize> steps;
    forms::TwipRect rect = icon->twipGeometry();
    QSize size = rect.toPixels().size();
    const auto step = [&] {
        if (rect.toPixels().size() != size)
            steps << (size = rect.toPixels().size());
    };
    for (int twips = 600; twips <= 700; ++twips) {
        rect.height = float(twips);
        step();
        rect.width = float(twips);
        step();
    }
    return steps;
}

// Moves the pointer onto `spot` of an icon. With no button held the pointer itself moves (Qt
// turns the cursor's move into a mouse-move event for the widget under it); with a button held,
// the button is pressed on the icon and the pointer moves on it before the release.
void moveOver(forms::ImageView* icon, QPoint spot, Qt::MouseButton button = Qt::NoButton) {
    if (button == Qt::NoButton) {
        QTest::mouseMove(icon, spot);
        return;
    }
    QTest::mousePress(icon, button, {}, spot - QPoint(2, 2));
    QTest::mouseMove(icon, spot);
    QTest::mouseRelease(icon, button, {}, spot);
}

QSizeF twipSize(const forms::ImageView* icon) {
    return {icon->twipWidth(), icon->twipHeight()};
}

QColor shownColour(const forms::ImageView* view) {
    return centreColor(view->picture().image());
}

} // namespace

class TestHover : public QObject {
    Q_OBJECT

private slots:
    void init() { parkPointer(); }
    void firstHover_data();
    void firstHover();
    void repeatedHoverDoesNotGrow();
    void switchingIcons();
    void enlargedIconMeetsTheNext_data();
    void enlargedIconMeetsTheNext();
    void menuWithoutEntries();
    void afterFailedRead();
    void errorInHandlerIsWrittenToStandardError();
};

void TestHover::firstHover_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("first of three") << 3 << 0 << Qt::NoButton;
    QTest::newRow("middle of three") << 3 << 1 << Qt::NoButton;
    QTest::newRow("last of ten") << 10 << 9 << Qt::NoButton;
    QTest::newRow("left button held") << 3 << 1 << Qt::LeftButton;
    QTest::newRow("right button held") << 3 << 2 << Qt::RightButton;
}

void TestHover::firstHover() {
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(Qt::MouseButton, button);

    MenuFolder folder;
    folder.colourMenu(entries, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->Label3->isVisible());
    QVERIFY(!form->Command1->isVisible());

    forms::ImageView* icon = form->Image1->element(index);
    const SizeLog log(icon);
    const QList<QSize> growth = growthOf(icon);
    moveOver(icon, {10, 10}, button);

    QCOMPARE(log.sizes, growth);
    QCOMPARE(twipSize(icon), QSizeF(700, 700));
    QCOMPARE(icon->geometry(),
             forms::TwipRect({120, float(700 * index + 100), 700, 700}).toPixels());
    for (int i = 0; i < entries; ++i) {
        const forms::ImageView* other = form->Image1->element(i);
        // Icons grow to the right and downwards: nobody's place changes.
        QCOMPARE(other->twipTop(), float(700 * i + 100));
        QCOMPARE(other->twipLeft(), 120.0f);
        if (i != index) {
            QCOMPARE(twipSize(other), QSizeF(600, 600));
            QCOMPARE(other->size(), QSize(40, 40));
        }
    }
    // The preview shows the icon's own picture, not a picture read again.
    QCOMPARE(form->Image2->picture().cacheKey(), icon->picture().cacheKey());
    QCOMPARE(shownColour(form->Image2), iconColour(index));
    QVERIFY(form->Image2->isVisible());
    QVERIFY(form->Label1->isBold());
    QCOMPARE(form->Label1->text(), QStringLiteral("Program %1").arg(index));
    QCOMPARE(form->Label2->text(), QStringLiteral("Installs program %1, quickly").arg(index));
    QVERIFY(!form->Label3->isVisible());
    QVERIFY(form->Command1->isVisible());
    QCOMPARE(int(form->state.selprog), index);
    QCOMPARE(recorder.reports, QStringList());
}

void TestHover::repeatedHoverDoesNotGrow() {
    MenuFolder folder;
    folder.colourMenu(3, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    forms::ImageView* icon = form->Image1->element(1);
    moveOver(icon, {10, 10});
    QCOMPARE(twipSize(icon), QSizeF(700, 700));

    // Only the height decides whether the icon grows: a growth would reset the width via 600.
    icon->setTwipWidth(650);
    // Everything else is set again on every move.
    form->Image1->element(0)->setTwipHeight(650);
    form->Label2->setText(QStringLiteral("changed"));
    form->Label3->show();
    const SizeLog log(icon);
    moveOver(icon, {12, 14});

    QCOMPARE(log.sizes, QList<QSize>{});
    QCOMPARE(twipSize(icon), QSizeF(650, 700));
    QCOMPARE(twipSize(form->Image1->element(0)), QSizeF(600, 600));
    QCOMPARE(form->Label2->text(), QStringLiteral("Installs program 1, quickly"));
    QVERIFY(!form->Label3->isVisible());

    // An icon taller than the enlarged size does not grow either.
    icon->setTwipHeight(800);
    moveOver(icon, {15, 9}, Qt::LeftButton);
    QCOMPARE(twipSize(icon), QSizeF(650, 800));
    QCOMPARE(form->Image2->picture().cacheKey(), icon->picture().cacheKey());
    QCOMPARE(int(form->state.selprog), 1);
}

void TestHover::switchingIcons() {
    MenuFolder folder;
    folder.colourMenu(3, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    forms::ImageView* first = form->Image1->element(1);
    forms::ImageView* second = form->Image1->element(2);
    moveOver(first, {10, 10});

    const SizeLog firstLog(first);
    const SizeLog secondLog(second);
    const QList<QSize> growth = growthOf(second);
    moveOver(second, {10, 10});

    // The icon left behind drops back at once, with no shrinking through the sizes between.
    QCOMPARE(firstLog.sizes, (QList<QSize>{{47, 40}, {40, 40}}));
    QCOMPARE(secondLog.sizes, growth);
    QCOMPARE(twipSize(first), QSizeF(600, 600));
    QCOMPARE(twipSize(second), QSizeF(700, 700));
    QCOMPARE(form->Image2->picture().cacheKey(), second->picture().cacheKey());
    QCOMPARE(shownColour(form->Image2), iconColour(2));
    QCOMPARE(form->Label1->text(), QStringLiteral("Program 2"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Installs program 2, quickly"));
    QCOMPARE(int(form->state.selprog), 2);

    // Leaving the icons for the panel beneath them keeps the selection.
    QTest::mouseMove(form->Picture1->client(), QPoint(30, 300));
    QCOMPARE(twipSize(second), QSizeF(700, 700));
    QCOMPARE(int(form->state.selprog), 2);
    QVERIFY(form->Command1->isVisible());
}

void TestHover::enlargedIconMeetsTheNext_data() {
    QTest::addColumn<int>("index");
    // Icons lie 700 twips apart, 46 2/3 pixels: three places round three ways. Icon 9 is the
    // last that the panel shows whole.
    for (const int index : {0, 1, 2, 3, 9})
        QTest::addRow("icon %d", index) << index;
}

void TestHover::enlargedIconMeetsTheNext() {
    QFETCH(int, index);
    MenuFolder folder;
    folder.colourMenu(12, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    forms::ImageView* icon = form->Image1->element(index);
    const forms::ImageView* next = form->Image1->element(index + 1);
    moveOver(icon, {10, 10});

    QCOMPARE(icon->twipTop() + icon->twipHeight(), next->twipTop());
    // On the screen too: the enlarged icon ends on the row above the next one, covering none of
    // it and leaving no gap.
    QCOMPARE(icon->geometry().bottom() + 1, next->geometry().top());
    QCOMPARE(next->size(), QSize(40, 40));
}

void TestHover::menuWithoutEntries() {
    MenuFolder folder;
    folder.colourMenu(0, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(int(form->state.numprogs), 0);
    forms::ImageView* icon = form->Image1->element(0);
    QCOMPARE(icon->size(), QSize(33, 33));

    const SizeLog log(icon);
    const QList<QSize> growth = growthOf(icon);
    moveOver(icon, {10, 10});

    // The layout's 500-twip icon jumps to 600 on the first setting and grows on to 700.
    QCOMPARE(log.sizes.value(0), QSize(33, 40));
    QCOMPARE(log.sizes, growth);
    QCOMPARE(twipSize(icon), QSizeF(700, 700));
    QCOMPARE(form->Image2->picture().cacheKey(), forms::placeholderPicture().cacheKey());
    QVERIFY(form->Label1->isBold());
    QCOMPARE(form->Label1->text(), QString());
    QCOMPARE(form->Label2->text(), QString());
    QCOMPARE(int(form->state.selprog), 0);
    QVERIFY(form->Command1->isVisible());
    QVERIFY(!form->Label3->isVisible());
}

void TestHover::afterFailedRead() {
    MenuFolder folder;
    // The file ends after the fourth entry's picture: its icon is placed, its entry is not.
    folder.colourMenu(3, "./setup.sh", "Broken\r\nicon0.png\r\n");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
    QCOMPARE(int(form->state.numprogs), 0);
    QVERIFY(form->Image1->element(3));

    // No entry was published, so nothing is set back: every icon hovered stays enlarged.
    for (int index : {0, 2, 3})
        moveOver(form->Image1->element(index), {10, 10});

    for (int index : {0, 2, 3})
        QCOMPARE(twipSize(form->Image1->element(index)), QSizeF(700, 700));
    QCOMPARE(twipSize(form->Image1->element(1)), QSizeF(600, 600));
    QCOMPARE(int(form->state.selprog), 3);
    QCOMPARE(form->Label1->text(), QStringLiteral("Broken"));
    QCOMPARE(form->Label2->text(), QString());
    QCOMPARE(form->Image2->picture().cacheKey(), form->Image1->element(3)->picture().cacheKey());
    QVERIFY(form->Command1->isVisible());
}

void TestHover::errorInHandlerIsWrittenToStandardError() {
    MenuFolder folder;
    folder.colourMenu(3, "./setup.sh");
    ReportRecorder recorder;
    const std::unique_ptr<Form1> form = startTavelin();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    moveOver(form->Image1->element(1), {10, 10});

    // No icon 300 exists, so no pointer can produce this move; the handler refuses it.
    StandardErrorCapture standardError;
    emit form->Image1->mouseMoved(300, Qt::NoButton, Qt::NoModifier, 10, 10);
    const QString written = standardError.text();
    QVERIFY2(written.startsWith(QStringLiteral("tavelin: Image1_MouseMove: ")),
             qPrintable(written));

    // The menu goes on, with nothing changed by the refused move.
    QCOMPARE(int(form->state.selprog), 1);
    QVERIFY(form->Label3->isHidden());
    moveOver(form->Image1->element(2), {10, 10});
    QCOMPARE(int(form->state.selprog), 2);
    QCOMPARE(recorder.reports, QStringList());
}

QTEST_MAIN(TestHover)
#include "tst_hover.moc"
