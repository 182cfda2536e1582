#pragma once

#include "navigation/PaneMotion.h"

#include <QPointer>
#include <QTimer>

class QWidget;

// Slides one pane to a destination: every 20 ms the pane covers half the remaining distance. A
// pane that leaves is hidden when it arrives. Replacing or deleting the timer stops the slide.
class TransitionTimer final : public QTimer
{
    Q_OBJECT

public:
    // Starts at once from where the pane is now. A pane that is to be shown is made visible at
    // once; a leaving pane's visibility is left alone.
    TransitionTimer(QWidget* pane, int x, int y, bool visible);

    // One tick; called by the timer, and by tests to step without waiting.
    void Event_Action();

    QWidget* TargetControl() const { return mTargetControl; }
    const PaneMotion::Transition& transition() const { return mTransition; }

private:
    QPointer<QWidget> mTargetControl;
    PaneMotion::Transition mTransition;
};
