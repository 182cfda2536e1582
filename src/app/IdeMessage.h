#pragma once

#include "app/IdeWire.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

// The IDE's messages in the program's own types. The bytes are IdeWire's (described there), which
// kestrel-send shares; this only converts between them and Qt's strings.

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

constexpr quint16 Version = IdeWire::Version;
constexpr qsizetype MaxEventIdBytes = qsizetype(IdeWire::MaxEventIdBytes);
constexpr qsizetype MaxPathBytes = qsizetype(IdeWire::MaxPathBytes);
constexpr qsizetype MaxMessageBytes = qsizetype(IdeWire::MaxMessageBytes);
// No payload of either kind can be longer; a frame announcing more is refused unread.
constexpr qsizetype MaxPayloadBytes = qsizetype(IdeWire::MaxPayloadBytes);

// Whole frames, length prefix included. A request whose event id or path cannot be sent is
// refused with a message; an answer's message is cut to MaxMessageBytes.
Result<QByteArray> EncodeRequest(const IdeRequest& request);
QByteArray EncodeAnswer(const IdeAnswer& answer);

// A whole open frame; the path may be empty.
Result<QByteArray> EncodeOpenDocument(const QString& path);

using PayloadKind = IdeWire::PayloadKind;
// Which kind of message a payload (without the length prefix) claims to be, by its magic.
PayloadKind KindOf(const QByteArray& payload);

// Payloads without the length prefix. A failure's message says what is wrong with the bytes.
Result<IdeRequest> DecodeRequest(const QByteArray& payload);
Result<IdeAnswer> DecodeAnswer(const QByteArray& payload);
Result<QString> DecodeOpenDocument(const QByteArray& payload);

using FrameState = IdeWire::FrameState;

// Takes the first frame off a receive buffer.
FrameState TakeFrame(QByteArray& buffer, QByteArray* payload);

} // namespace IdeMessage
