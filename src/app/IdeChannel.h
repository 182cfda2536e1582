#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class QLocalSocket;

// Where the running program takes the IDE's requests. Kept apart from the request server so
// that kestrel-send, which needs only this and the messages, links nothing but Qt Core and Network.
namespace IdeChannel {

// <runtime folder>/<bundle identifier>.<user id>/ide-requests
QString SocketPath(const QString& bundleIdentifier = QStringLiteral(KESTREL_BUNDLE_IDENTIFIER));

enum class Exchanged {
    Answered,   // *answer holds the answer's payload
    NotWritten, // the request could not be handed over
    Unreadable, // what came back is not a frame
    NoAnswer,   // the connection closed, or the time ran out, before a whole answer came
};

// Sends one request frame over a connected socket and waits for the one answer frame, blocking
// until the deadline (QDeadlineTimer::Forever: no limit, the job behind it may take long).
Exchanged Exchange(QLocalSocket& socket, const QByteArray& request, QDeadlineTimer deadline, QByteArray* answer);

} // namespace IdeChannel
