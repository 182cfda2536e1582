#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Lets a view repaint at most once a frame while a job runs, whatever the rate of its changes. A
// request outside a frame runs the repaint at once and opens a frame; requests within the frame are
// held, and the frame's end runs the repaint once for all of them (and opens the next frame). When
// nothing is to be held (no job runs, or one has just ended), a request runs the repaint at once,
// together with anything held, so a job's last state shows without waiting for the frame.
class FrameGate final : public QObject
{
    Q_OBJECT

public:
    explicit FrameGate(std::function<void()> repaint, QObject* parent = nullptr);

    // The view changed; hold says whether a job runs (the repaint may wait for the frame's end).
    void Request(bool hold);
    // Whether a request made now would be held.
    bool WouldHold(bool hold) const { return hold && mFrame.isActive(); }
    bool IsHolding() const { return mHeld; }

    // The frame's length; tests make it longer than they run.
    static int FrameMs();
    static void SetFrameMs(int ms);

private:
    void FrameEnded();

    std::function<void()> mRepaint;
    QTimer mFrame;
    bool mHeld = false;
};
