// kestrel-send <event id> <path to .app or .ksdoc>
//
// Sends one request to the running Kestrel of this user (the IDE's build scripts run it after
// each build) and waits, however long the job takes, until Kestrel answers. Exit status:
//   0  handled: the job ran and ended well
//   1  not handled: Kestrel refused the request or started no job
//   2  handled, but the job failed or was stopped
//   3  no running Kestrel was reached within 5 seconds, or it went away (or answered
//      something unreadable) before answering; whether the job ran is then unknown
//   4  Kestrel runs but is busy with too many requests; nothing was done, try again later
//  64  wrong arguments
// Kestrel's reason for a status other than 0 is written to standard error.
#include "app/IdeChannel.h"
#include "app/IdeMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <cstdio>

namespace {

enum ExitStatus { Handled = 0, NotHandled = 1, Failed = 2, NotReached = 3, Busy = 4, Usage = 64 };

constexpr int ConnectTimeoutMs = 5000;

void say(const QString& text)
{
    std::fprintf(stderr, "kestrel-send: %s\n", text.toLocal8Bit().constData());
}

int notReached(const QString& why)
{
    say(why);
    return NotReached;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        say(QStringLiteral("usage: kestrel-send <event id> <path to the application bundle>"));
        return Usage;
    }
    // Kestrel runs in another folder: the path it gets must not depend on ours.
    const QString path = QDir::cleanPath(QFileInfo(args.at(2)).absoluteFilePath());
    const Result<QByteArray> request = IdeMessage::EncodeRequest(IdeRequest{args.at(1), path});
    if (!request) {
        say(request.error());
        return Usage;
    }

    QLocalSocket socket;
    socket.connectToServer(IdeChannel::SocketPath());
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return notReached(QStringLiteral("Kestrel is not running (%1).").arg(socket.errorString()));
    // The job may take long: the wait for the answer has no time limit.
    QByteArray payload;
    switch (IdeChannel::Exchange(socket, *request, QDeadlineTimer(QDeadlineTimer::Forever), &payload)) {
    case IdeChannel::Exchanged::Answered:
        break;
    case IdeChannel::Exchanged::NotWritten:
        return notReached(QStringLiteral("Kestrel closed the connection before taking the request."));
    case IdeChannel::Exchanged::Unreadable:
        return notReached(QStringLiteral("Kestrel's answer could not be read."));
    case IdeChannel::Exchanged::NoAnswer:
        return notReached(QStringLiteral("Kestrel went away before it answered."));
    }
    const Result<IdeAnswer> answer = IdeMessage::DecodeAnswer(payload);
    if (!answer)
        return notReached(QStringLiteral("Kestrel's answer could not be read: %1").arg(answer.error()));
    if (!answer->Message.isEmpty())
        say(answer->Message);
    switch (answer->Status) {
    case IdeStatus::Handled:
        return Handled;
    case IdeStatus::NotHandled:
        return NotHandled;
    case IdeStatus::Failed:
        return Failed;
    case IdeStatus::Busy:
        return Busy;
    }
    return NotReached;
}
