// Main-thread cost of one pane slide in a 1440 x 900 navigator: for each 20 ms tick, the
// transition step of every pane and of the band, plus a full offscreen render of the window.
// Measured as the main thread's CPU time (what the tick takes from the event loop) and as wall
// time, for panes with a few controls and for panes full of form rows.
#include "navigation/widgets/ListViewer.h"
#include "navigation/widgets/MainView.h"
#include "platform/ProgramBundle.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

// Every fourth row is a check box and the others are labelled line edits, below a title row. With
// 4 rows that makes three edits and one box, with 14 rows eleven edits and three boxes.
QWidget* MakePane(const QString& title, int rows)
{
    auto* pane = new QWidget;
    auto* form = new QFormLayout(pane);
    form->addRow(new QLabel(title));
    for (int i = 0; i < rows; ++i) {
        if (i % 4 == 3)
            form->addRow(new QCheckBox(QStringLiteral("Option %1").arg(i)));
        else
            form->addRow(QStringLiteral("Entry %1:").arg(i), new QLineEdit(QStringLiteral("value %1").arg(i)));
    }
    pane->resize(700, 560);
    return pane;
}

// Sends a left press 5 pixels below the row's top edge: with rows 24 high, row 1 is pressed at y =
// 29. sendEvent delivers it at once, so the list has handled the press when this returns. The
// position takes no scrolling into account.
void ClickRow(ListViewer* list, int row)
{
    const QPointF at(40, row * list->ItemHeight() + 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list, &press);
}

// CPU time of the calling thread alone: waiting and the work of other threads do not count. Only
// differences between two calls mean anything here.
double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures
{
    double mean = 0, median = 0, p95 = 0, max = 0;
};

// Takes its own copy to sort, so the caller's order stays. The list must not be empty. For 200
// values the 95th percentile is index 190; the division rounds down, so the index stays inside the
// list.
Figures Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Figures f;
    f.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    f.median = values[values.size() / 2];
    f.p95 = values[values.size() * 95 / 100];
    f.max = values.back();
    return f;
}

void Run(const char* name, int rowsPerPane)
{
    QWidget window;
    window.resize(1440, 900);
    // The window is the parent and deletes the view when it goes out of scope at the end of Run.
    auto* view = new MainView(&window);
    view->setGeometry(window.rect());
    const QStringList labels = {
        QStringLiteral("Summary"),        QStringLiteral("Property List"), QStringLiteral("File Types"),
        QStringLiteral("UTTypes"),        QStringLiteral("Icons"),         QStringLiteral("Copy Files"),
        QStringLiteral("Entitlements"),   QStringLiteral("CodeSign"),      QStringLiteral("Installer"),
        QStringLiteral("SysLog Monitor"), QStringLiteral("Activity")};
    for (const QString& label : labels)
        view->AddView(label, MakePane(label, rowsPerPane));
    window.show();
    // Events caused by showing the window are handled now, so they do not fall into the first
    // measured tick.
    QCoreApplication::processEvents();
    view->ListView()->SetSelectedIndex(0);
    view->AdjustPanes();

    // The image has the window's size in device pixels, and the ratio set on it lets the painter
    // work in the window's own coordinates. At a ratio of 2 it is 2880 x 1800.
    QImage frame(window.size() * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(window.devicePixelRatio());
    const auto render = [&] {
        QPainter p(&frame);
        window.render(&p);
    };
    // A single | calls both functions on every turn. With || the highlight would stand still for
    // as long as the panes move. The loop ends once neither has a step left, so the measured
    // slides start from rest.
    while (view->AdvanceTransitions() | view->ListView()->AdvanceHighlight())
        render();
    render(); // the background is cached from here on

    std::vector<double> cpu, wall, steps;
    constexpr int slides = 40;
    for (int slide = 0; slide < slides; ++slide) {
        // Row 0 is selected at the start, so the clicks go 1, 0, 1, 0 and each one asks for the
        // other pane.
        ClickRow(view->ListView(), (slide + 1) % 2);
        // Ticks run back to back without waiting out the 20 ms, as only their cost is measured.
        for (;;) {
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = ThreadMs();
            const bool sliding = view->AdvanceTransitions();
            const bool band = view->ListView()->AdvanceHighlight();
            // Taken before the render but from the same start as the CPU figure below, so the
            // steps' time is contained in that figure.
            steps.push_back(ThreadMs() - cpuStart);
            render();
            cpu.push_back(ThreadMs() - cpuStart);
            wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            // Checked after the render, so the tick that finds both movements finished is measured
            // as well.
            if (!sliding && !band)
                break;
        }
    }
    const Figures c = Summarise(cpu);
    const Figures w = Summarise(wall);
    std::printf("%s: %d slides, %zu ticks (%.1f per slide)\n", name, slides, cpu.size(),
                static_cast<double>(cpu.size()) / slides);
    std::printf("  main-thread CPU per tick: mean %.2f ms, median %.2f, p95 %.2f, max %.2f\n", c.mean, c.median, c.p95,
                c.max);
    std::printf("  wall time per tick:       mean %.2f ms, median %.2f, p95 %.2f, max %.2f\n", w.mean, w.median, w.p95,
                w.max);
    std::printf("  transition and band steps alone: mean %.3f ms\n", Summarise(steps).mean);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept, so the same slides can be measured on a real
    // display. It has to be settled before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // applicationDirPath needs the application object, and the folder is set before Run builds the
    // first view.
    ProgramBundle::SetContentsFolderForTesting(QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/../Kestrel.app/Contents"));
    std::printf("pane slide at 1440x900, full render of the window every 20 ms tick (goal: under 4 ms)\n");
    Run("panes with 4 controls", 4);
    Run("panes with 14 form rows", 14);
    return 0;
}
