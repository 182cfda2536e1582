// The scrolling canvas's cost per frame and per invalidation burst. A 1440 x 900 canvas set up
// as the Icons pane sets it up (cached bitmap document, overlay layer, tiled background) shows a
// 1024 x 1024 picture; each frame scrolls it a little and paints the whole control offscreen.
#include "BenchFigures.h"
#include "canvas/widgets/QuollScrollingCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage Picture()
{
    QImage picture(1024, 1024, QImage::Format_ARGB32);
    QPainter p(&picture);
    // 32 squares of 32 pixels span each side exactly, so every pixel gets painted and the image
    // needs no clearing first. Colours follow from the position: the square at x = 32, y = 0 is
    // (224, 0, 96).
    for (int y = 0; y < 1024; y += 32)
        for (int x = 0; x < 1024; x += 32)
            p.fillRect(x, y, 32, 32, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return picture;
}

void Setup(QuollScrollingCanvas& canvas)
{
    canvas.resize(1440, 900);
    canvas.SetBackgroundColor(Qt::white);
    QImage tile(20, 20, QImage::Format_ARGB32);
    tile.fill(QColor(150, 170, 190));
    canvas.SetBackgroundPattern(tile);
    canvas.SetRenderMode(0);
    canvas.UseOverlayLayer = true;
    canvas.PaintOverlayLayer = [](QPainter& g, const QRect&, double, double, double) {
        g.fillRect(QRect(400, 10, 600, 16), QColor(0, 0, 0, 0x22));
        return false;
    };
    canvas.SetScrollingImage(Picture());
}

void PaintFrames(double zoom)
{
    QuollScrollingCanvas canvas;
    Setup(canvas);
    canvas.SetZoom(zoom);
    // No event loop runs in this program, so the work of the timers is called by hand, and the
    // zoom is in place before the first frame is timed.
    canvas.zoomTimerRun();
    canvas.ReRenderZoom();
    canvas.RefreshTimerRun();
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int frame = 0; frame < 120; ++frame) {
        // Only the left edge is changed. When the bounds are wider than the control it steps from
        // 0 to -49 and starts again at frames 50 and 100; otherwise the picture stays where it is.
        QuollGeometry::DoubleRect r = canvas.scrollBounds();
        if (r.width() > canvas.width())
            r.SetLeft(-(frame % 50));
        canvas.SetScrollBounds(r);
        // Started after the scroll position is set, so the figure covers painting alone. Leaving
        // out the first 20 of 120 frames gives 100 samples.
        QElapsedTimer t;
        t.start();
        canvas.render(&target);
        if (frame >= 20) // the first frames build the background and the scaled copy
            ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const Figures f = Summarise(ms);
    std::printf("  zoom %.1f: paint of the whole control median %.2f ms, worst %.2f ms\n", zoom, f.median, f.worst);
}

void Burst()
{
    std::vector<double> queueMs, runMs, paints;
    // Stays true only if, in every round, the first run empties the queue and the second renders
    // nothing more.
    bool oneRun = true;
    for (int round = 0; round < 15; ++round) {
        // A new canvas for each round, so no queue or cached layer carries over from the one
        // before.
        QuollScrollingCanvas canvas;
        Setup(canvas);
        int renders = 0;
        // Called for each region rendered, so the counter tells how many regions were left after
        // merging.
        canvas.PaintScrollingLayer = [&](QPainter& g, const QuollGeometry::DoubleRect& area, double, double, double) {
            ++renders;
            g.fillRect(QRectF(0, 0, area.width(), area.height()), Qt::red);
            return true;
        };
        canvas.RefreshTimerRun();
        canvas.RefreshTimerRun();
        QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&target); // the cache becomes a layer that partial redraws change
        // Painting done during preparation must not count towards the burst.
        renders = 0;
        QElapsedTimer t;
        t.start();
        // The largest corner is (999, 849), so a 6 x 6 square ends by 1005 and 855, inside 1440 x
        // 900. The pair of positions repeats only after 17,000 steps, so all 10,000 squares are
        // distinct; i = 30 gives (110, 740).
        for (int i = 0; i < 10000; ++i)
            canvas.RefreshRectScrollingLayer((i * 37) % 1000, (i * 53) % 850, 6, 6); // all in view
        queueMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        canvas.RefreshTimerRun(); // the one rendering run
        runMs.push_back(t.nsecsElapsed() / 1e6);
        oneRun = oneRun && canvas.InvalidRegionsScrolling().isEmpty();
        // Kept before the follow-up run, so that any further rendering shows up as a difference.
        const int rendered = renders;
        canvas.RefreshTimerRun(); // the empty follow-up run
        oneRun = oneRun && renders == rendered;
        paints.push_back(rendered);
    }
    const Figures q = Summarise(queueMs);
    const Figures r = Summarise(runMs);
    // These are counts of regions, stored as doubles so that the same summary serves them; they
    // are printed without decimals.
    const Figures p = Summarise(paints);
    std::printf("  10,000 invalidations of 6 x 6 in one burst: %s\n",
                oneRun ? "one rendering run, then an empty follow-up" : "MORE THAN ONE RENDERING RUN");
    std::printf("    queueing median %.2f ms, worst %.2f ms; the run median %.2f ms, worst %.2f ms;"
                " merged regions rendered median %.0f, worst %.0f\n",
                q.median, q.worst, r.median, r.worst, p.median, p.worst);
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while the application object is constructed, so the variable has to
    // be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("scrolling canvas 1440x900 showing 1024x1024 (goal: under 8 ms a frame)\n");
    for (double zoom : {0.5, 1.0, 3.0})
        PaintFrames(zoom);
    Burst();
    return 0;
}
