#include "app/IdeRequestHandler.h"

#include "document/ProjectPaths.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <memory>

namespace {

IdeAnswer refused(const QString& message)
{
    return IdeAnswer{IdeStatus::NotHandled, message};
}

// The request comes from outside the program: only an existing application bundle or project
// package, named by an absolute path, goes on to open a window.
bool isAcceptedItem(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    if (!QFileInfo::exists(path))
        return false;
    return ProjectPaths::HasPackageExtension(path) || ProjectPaths::IsApplicationBundle(path);
}

} // namespace

QString IdeRequestHandler::SaveFirstMessage()
{
    return QStringLiteral("Please save the Kestrel document and try again.");
}

IdeRequestHandler::IdeRequestHandler(IdeWindowLookup openWindow) : mOpenWindow(std::move(openWindow)) {}

std::optional<IdeRequestHandler::Action> IdeRequestHandler::ActionFor(const QString& eventId)
{
    const auto is = [&](const char* id) { return eventId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0; };
    if (is("ks01"))
        return Action{IdeJob::UpdateAppBundle, std::nullopt};
    if (is("ks02"))
        return Action{IdeJob::CodeSign, false};
    if (is("ks04"))
        return Action{IdeJob::CodeSign, true};
    if (is("ks03"))
        return Action{IdeJob::CreateInstaller, std::nullopt};
    return std::nullopt;
}

IdeAnswer IdeRequestHandler::AnswerFor(JobOutcome outcome, const QString& failureReason)
{
    switch (outcome) {
    case JobOutcome::Succeeded:
        return IdeAnswer{IdeStatus::Handled, {}};
    case JobOutcome::Failed:
        // A build script has no Activity pane to look at: it is told what the row says.
        if (!failureReason.isEmpty())
            return IdeAnswer{IdeStatus::Failed, failureReason};
        return IdeAnswer{IdeStatus::Failed, QStringLiteral("The job failed; its Activity pane tells why.")};
    case JobOutcome::Stopped:
        return IdeAnswer{IdeStatus::Failed, QStringLiteral("The job was stopped before it ended.")};
    case JobOutcome::NotRun:
        break;
    }
    return refused(QStringLiteral("No job was started."));
}

QCoro::Task<IdeAnswer> IdeRequestHandler::Handle(IdeRequest request, std::function<bool()> senderWaiting)
{
    // The id is looked at first, so that a request no one can carry out opens no project.
    const std::optional<Action> action = ActionFor(request.EventId);
    if (!action)
        co_return refused(QStringLiteral("The event id \"%1\" is not known.").arg(request.EventId));
    if (!isAcceptedItem(request.Path))
        co_return refused(QStringLiteral("No application bundle or Kestrel project is at \"%1\".").arg(request.Path));
    IdeRequestWindow* window = mOpenWindow ? mOpenWindow(request.Path) : nullptr;
    if (!window)
        co_return refused(QStringLiteral("No project window could be opened for \"%1\".").arg(request.Path));
    if (!window->HasSavedProject()) {
        // The question on screen says all there is to say; the sender learns it too.
        if (const QString question = window->PendingQuestion(); !question.isEmpty())
            co_return refused(question);
        // The answer and the requests behind this one do not wait for someone to read it.
        Prompter::Current().ShowMessageLater(SaveFirstMessage(), dynamic_cast<QObject*>(window));
        co_return refused(SaveFirstMessage());
    }
    if (action->DebugEnabled)
        window->SetDebugEnabled(*action->DebugEnabled);
    // The first failure of the push is the one told: a job pushed ahead of the asked one (a
    // signing before the packaging) that fails is why the rest did not end well.
    auto failure = std::make_shared<QString>();
    JobFailureListener failed = [failure](const QString& reason) {
        if (failure->isEmpty())
            *failure = reason;
    };
    QCoro::Task<JobOutcome> job = window->PushJobButtonFor(action->Job, std::move(senderWaiting), std::move(failed));
    // What the window said when it refused the push is what the sender learns too.
    const QString refusal = window->PushRefusal();
    // The window may be gone once the job has ended: nothing here touches it again.
    const JobOutcome outcome = co_await std::move(job);
    if (outcome == JobOutcome::NotRun && !refusal.isEmpty())
        co_return refused(refusal);
    co_return AnswerFor(outcome, *failure);
}
