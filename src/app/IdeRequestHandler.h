#pragma once

#include "app/IdeMessage.h"
#include "app/IdeRequestWindow.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Carries out one IDE request: finds or opens the project window for the bundle, pushes the job
// button the event asks for and answers when that job has ended.
//
//   ks01  "Update App Bundle"
//   ks02  "CodeSign App" without the debug entitlements
//   ks03  "Create Installer"
//   ks04  "CodeSign App" with the debug entitlements
//
// Event ids are compared without regard to case. A job that failed or was stopped is never
// answered as handled.
class IdeRequestHandler final
{
public:
    // Shown (and sent back) when the window's project has no package yet.
    static QString SaveFirstMessage();

    explicit IdeRequestHandler(IdeWindowLookup openWindow);

    // Everything up to the push happens before the task is returned, so requests handled one
    // after another reach their window in that order.
    // A job whose sender no longer waits (senderWaiting answers false) when its turn comes is not
    // started.
    QCoro::Task<IdeAnswer> Handle(IdeRequest request, std::function<bool()> senderWaiting = {});

    struct Action
    {
        IdeJob Job;
        std::optional<bool> DebugEnabled; // set before the push when given
    };
    // The action of an event id; none for an id that is not one of the four.
    static std::optional<Action> ActionFor(const QString& eventId);

    // How a job's outcome is answered; a failure with the reason its row showed, when there is one.
    static IdeAnswer AnswerFor(JobOutcome outcome, const QString& failureReason = {});

private:
    IdeWindowLookup mOpenWindow;
};
