#include "activity/FrameGate.h"

namespace {
// About 15 frames a second: progress still moves smoothly, and painting no longer takes most of
// the GUI thread while a job reports hundreds of items a second.
constexpr int DefaultFrameMs = 66;

int& frameSlot()
{
    static int ms = DefaultFrameMs;
    return ms;
}
} // namespace

FrameGate::FrameGate(std::function<void()> repaint, QObject* parent) : QObject(parent), mRepaint(std::move(repaint))
{
    mFrame.setSingleShot(true);
    connect(&mFrame, &QTimer::timeout, this, &FrameGate::FrameEnded);
}

void FrameGate::Request(bool hold)
{
    if (WouldHold(hold)) {
        mHeld = true;
        return;
    }
    mHeld = false;
    if (hold)
        mFrame.start(FrameMs());
    else
        mFrame.stop();
    mRepaint();
}

void FrameGate::FrameEnded()
{
    if (!mHeld)
        return;
    mHeld = false;
    mFrame.start(FrameMs());
    mRepaint();
}

int FrameGate::FrameMs()
{
    return frameSlot();
}

void FrameGate::SetFrameMs(int ms)
{
    frameSlot() = ms > 0 ? ms : DefaultFrameMs;
}
