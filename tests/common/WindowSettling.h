#pragma once

// A project window fills its signing list and its Summary texts off the GUI thread, a moment after
// it opens or loads: tests that look at them wait for them here.
#include "common/HangCeiling.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/InfoPane.h"
#include "signing/widgets/SigningWindow.h"

#include <QPointer>
#include <QTest>

namespace WindowSettling {

// True once the window's list and texts have come (or the window has gone); the wait bounds a hang.
inline bool WaitUntilSettled(MainWindow* window)
{
    const QPointer<MainWindow> guard(window);
    return QTest::qWaitFor(
        [&] {
            return !guard || ((!guard->SigningPane() || !guard->SigningPane()->IsScanning()) &&
                              (!guard->SummaryPane() || !guard->SummaryPane()->IsUpdating()));
        },
        HangCeilingMs);
}

} // namespace WindowSettling
