/*
 * Runs a slide from a repeating timer: each tick gives the pane's actual position and visibility
 * to PaneMotion::Tick and applies the outcome, while mTransition carries the state between ticks.
 */
#include "navigation/widgets/TransitionTimer.h"

#include "support/Failure.h"

#include <QWidget>

TransitionTimer::TransitionTimer(QWidget* pane, int x, int y, bool visible) : mTargetControl(pane)
{
    mTransition.Visible = visible;
    if (visible)
        pane->show();
    mTransition.CurrX = pane->x();
    mTransition.CurrY = pane->y();
    mTransition.DestX = x;
    mTransition.DestY = y;
    setInterval(PaneMotion::TransitionPeriodMs);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this,
            [this] { CatchAll(QStringLiteral("TransitionTimer.Action"), [this] { Event_Action(); }); });
    start();
}

void TransitionTimer::Event_Action()
{
    // The QPointer turns null when the pane is destroyed, which ends the slide instead of touching
    // freed memory.
    QWidget* pane = mTargetControl;
    if (!pane) {
        stop();
        return;
    }
    const PaneMotion::TickOutcome out = PaneMotion::Tick(mTransition, pane->pos(), !pane->isHidden());
    pane->move(out.Position);
    // Hiding follows the move, so the pane is left at its final position.
    if (out.Hide)
        pane->hide();
    if (out.Stop)
        stop();
}
