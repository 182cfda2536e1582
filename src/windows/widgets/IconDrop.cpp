/*
 * Hands the control's top to the motion on init, then moves the control by one Step per timeout
 * until the motion stops running. With a null control the timer still starts, and its first tick
 * stops it.
 */
#include "windows/widgets/IconDrop.h"

#include "support/Failure.h"

#include <QWidget>

IconDrop::IconDrop(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &IconDrop::Action);
}

void IconDrop::init(QWidget* control)
{
    CatchAll(QStringLiteral("IconDrop.init"), [&] {
        mParent = control;
        Motion.Start(control ? control->y() : 0);
        setSingleShot(false);
        start();
    });
}

void IconDrop::Action()
{
    CatchAll(QStringLiteral("IconDrop.Action"), [&] {
        // A control that went away ends the drop.
        if (!mParent) {
            stop();
            return;
        }
        mParent->move(mParent->x(), Motion.Step());
        if (!Motion.running)
            stop();
    });
}
