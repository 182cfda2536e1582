#include "app/RunningProgram.h"

#include "app/IdeChannel.h"
#include "app/IdeMessage.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace RunningProgram {

namespace {

enum class Sent { Taken, Refused, NoAnswer };

Sent sendOne(const QString& socketPath, const QString& document, QDeadlineTimer deadline)
{
    const Result<QByteArray> frame = IdeMessage::EncodeOpenDocument(document);
    if (!frame)
        return Sent::Refused;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Sent::NoAnswer;
    QByteArray payload;
    if (IdeChannel::Exchange(socket, *frame, deadline, &payload) != IdeChannel::Exchanged::Answered)
        return Sent::NoAnswer;
    const Result<IdeAnswer> answer = IdeMessage::DecodeAnswer(payload);
    if (!answer)
        return Sent::NoAnswer;
    return answer->Status == IdeStatus::Handled ? Sent::Taken : Sent::Refused;
}

} // namespace

bool HandOver(const QStringList& documents, const QString& socketPath, int timeoutMs)
{
    const QStringList items = documents.isEmpty() ? QStringList{QString()} : documents;
    bool taken = false;
    for (const QString& item : items) {
        const Sent sent = sendOne(socketPath, item, QDeadlineTimer(timeoutMs));
        // A program that answered once is there: what it refuses later is not a reason to start.
        if (sent == Sent::Taken)
            taken = true;
        else if (!taken)
            return false;
    }
    return taken;
}

} // namespace RunningProgram
