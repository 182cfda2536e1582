#include "app/RunningProgram.h"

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
    socket.write(*frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Sent::NoAnswer;
    QByteArray buffer;
    QByteArray payload;
    for (;;) {
        buffer.append(socket.readAll());
        const IdeMessage::FrameState state = IdeMessage::TakeFrame(buffer, &payload);
        if (state == IdeMessage::FrameState::Complete)
            break;
        if (state == IdeMessage::FrameState::Malformed || deadline.hasExpired())
            return Sent::NoAnswer;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.bytesAvailable() == 0)
            return Sent::NoAnswer;
    }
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
