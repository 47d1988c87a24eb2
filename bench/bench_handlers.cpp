// bench_handlers MENU_FOLDER [ROUNDS]
//
// Times what a user feels of the two browsing handlers, on the real window: from a mouse move
// onto an icon until the window, preview included, has been repainted; and from one step of a
// thumb drag until the strip has been repainted. Run it on the offscreen platform. Prints the
// medians in milliseconds:
//
//   hover DRAG_STEP FIRST_DRAG_STEP
//
// FIRST_DRAG_STEP is the step that cancels a selection, which reads the default picture again.

#include "app/startup.h"
#include "tests/scrollbarparts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void send(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Delivers one event and everything it leads to, repaints included; returns milliseconds.
template <typename Deliver> double timed(Deliver deliver) {
    QElapsedTimer timer;
    timer.start();
    deliver();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: bench_handlers MENU_FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 200;
    const std::unique_ptr<Form1> form = startTavelin();
    if (!QTest::qWaitForWindowExposed(form.get()) || form->state.numprogs < 12) {
        std::fprintf(stderr, "bench_handlers: the menu did not load 12 entries or more\n");
        return 1;
    }

    // Hover: each move selects another of the icons in sight, so each one grows, shrinks the
    // last and changes the preview.
    PaintCounter previewPaints(form->Image2);
    std::vector<double> hovers;
    for (int round = 0; round < rounds; ++round) {
        forms::ImageView* icon = form->Image1->element(round % 11);
        const int paints = previewPaints.count;
        hovers.push_back(
            timed([&] { send(icon, QEvent::MouseMove, icon->rect().center(), Qt::NoButton); }));
        if (previewPaints.count == paints) {
            std::fprintf(stderr, "bench_handlers: the preview was not repainted\n");
            return 1;
        }
    }

    // Drag: press on the thumb, then move one pixel at a time down the track and back up.
    QScrollBar* bar = form->VScroll1->widget();
    int scrolls = 0;
    QObject::connect(form->VScroll1, &forms::VScrollBar::scrolled, [&scrolls] { ++scrolls; });
    const QPoint grip = partOf(bar, QStyle::SC_ScrollBarSlider).center();
    send(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    const double first =
        timed([&] { send(bar, QEvent::MouseMove, grip + QPoint(0, 1), Qt::LeftButton); });
    const int track = bar->height() - 2 * bar->width();
    std::vector<double> drags;
    for (int step = 0; step < rounds; ++step) {
        const int phase = step % (2 * track);
        const int offset = phase < track ? phase : 2 * track - phase;
        drags.push_back(timed(
            [&] { send(bar, QEvent::MouseMove, grip + QPoint(0, offset + 2), Qt::LeftButton); }));
    }
    send(bar, QEvent::MouseButtonRelease, grip, Qt::NoButton);
    if (scrolls < rounds / 2) {
        std::fprintf(stderr, "bench_handlers: the drag moved the strip %d times\n", scrolls);
        return 1;
    }

    std::printf("%.3f %.3f %.3f\n", median(hovers), median(drags), first);
    return 0;
}
