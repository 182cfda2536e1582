#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

// The IDE's requests travel over a local socket as frames: a 4-byte big-endian payload length,
// then the payload. One request goes each way per connection: the sender's request, then the
// program's answer.
//
// Request payload: "KSRQ", version (2 bytes), event-id length (2 bytes) and the event id
// (printable ASCII), path length (4 bytes) and the path (UTF-8). Answer payload: "KSAN", version
// (2 bytes), status (1 byte), message length (4 bytes) and the message (UTF-8). All integers are
// big-endian; nothing may follow the last field.
//
// A second start of the program hands each of its documents to the running one as an open
// payload: "KSOD", version (2 bytes), path length (4 bytes) and the path (UTF-8; empty when the
// start named no document). It is answered like a request, at once.

// How the program answered a request.
enum class IdeStatus : quint8 {
    Handled = 0,    // the job ran and ended well
    NotHandled = 1, // the request was refused, or no job ran
    Failed = 2,     // the job ran and failed, or was stopped
    Busy = 3,       // too many requests are open; nothing was done, try again later
};

struct IdeRequest
{
    QString EventId;
    QString Path;
};

struct IdeAnswer
{
    IdeStatus Status = IdeStatus::NotHandled;
    QString Message; // why it was refused or failed; may be empty
};

namespace IdeMessage {

constexpr quint16 Version = 1;
constexpr qsizetype MaxEventIdBytes = 32;
constexpr qsizetype MaxPathBytes = 4096;
constexpr qsizetype MaxMessageBytes = 4096;
// No payload of either kind can be longer; a frame announcing more is refused unread.
constexpr qsizetype MaxPayloadBytes = 8192;

// Whole frames, length prefix included. A request whose event id or path cannot be sent is
// refused with a message; an answer's message is cut to MaxMessageBytes.
Result<QByteArray> EncodeRequest(const IdeRequest& request);
QByteArray EncodeAnswer(const IdeAnswer& answer);

// A whole open frame; the path may be empty.
Result<QByteArray> EncodeOpenDocument(const QString& path);

enum class PayloadKind { Request, OpenDocument, Other };
// Which kind of message a payload (without the length prefix) claims to be, by its magic.
PayloadKind KindOf(const QByteArray& payload);

// Payloads without the length prefix. A failure's message says what is wrong with the bytes.
Result<IdeRequest> DecodeRequest(const QByteArray& payload);
Result<IdeAnswer> DecodeAnswer(const QByteArray& payload);
Result<QString> DecodeOpenDocument(const QByteArray& payload);

enum class FrameState {
    Incomplete, // more bytes are needed
    Complete,   // *payload holds the frame's payload; the frame is gone from the buffer
    Malformed,  // the length prefix announces more than any message can hold
};

// Takes the first frame off a receive buffer.
FrameState TakeFrame(QByteArray& buffer, QByteArray* payload);

} // namespace IdeMessage
