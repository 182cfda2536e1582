#pragma once

#include <QTimer>

// A timer with the canvas's three modes: 0 off, 1 single-shot, 2 repeating. Setting a mode
// restarts the countdown (off, then the wanted mode); a single-shot timer reads 0 once it fired.
class CanvasTimer final : public QTimer
{
    Q_OBJECT

public:
    explicit CanvasTimer(int periodMs, QObject* parent = nullptr) : QTimer(parent) { setInterval(periodMs); }

    int Mode() const
    {
        if (!isActive())
            return 0;
        return isSingleShot() ? 1 : 2;
    }

    void SetMode(int mode)
    {
        stop();
        if (mode == 1 || mode == 2) {
            setSingleShot(mode == 1);
            start();
        }
    }
};
