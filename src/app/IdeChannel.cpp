/*
 * Names the per-user socket for requests and runs one blocking request and answer over a connected
 * QLocalSocket, with one deadline for both directions.
 */
#include "app/IdeChannel.h"

#include "app/IdeMessage.h"

#include <QLocalSocket>

#include <QStandardPaths>

#include <unistd.h>

namespace IdeChannel {

QString SocketPath(const QString& bundleIdentifier)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The effective user id keeps the sockets of two users apart.
    return QStringLiteral("%1/%2.%3/ide-requests").arg(runtime, bundleIdentifier).arg(::geteuid());
}

Exchanged Exchange(QLocalSocket& socket, const QByteArray& request, QDeadlineTimer deadline, QByteArray* answer)
{
    // remainingTime() is -1 for a deadline that never comes, which the waits take as "no limit".
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Exchanged::NotWritten;
    QByteArray buffer;
    for (;;) {
        // An answer can arrive in pieces, so the buffer is kept and tried again after each read.
        buffer.append(socket.readAll());
        switch (IdeMessage::TakeFrame(buffer, answer)) {
        case IdeMessage::FrameState::Complete:
            return Exchanged::Answered;
        case IdeMessage::FrameState::Malformed:
            return Exchanged::Unreadable;
        case IdeMessage::FrameState::Incomplete:
            break;
        }
        if (deadline.hasExpired())
            return Exchanged::NoAnswer;
        // A failed wait is not final while bytes are left: a peer may answer and close at once, so
        // they are read first.
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.bytesAvailable() == 0)
            return Exchanged::NoAnswer;
    }
}

} // namespace IdeChannel
