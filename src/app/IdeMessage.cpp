/*
 * Passes messages between Qt types and IdeWire's byte strings, leaving the encoding and checking
 * to IdeWire and keeping no state between calls. Encoders return whole frames. A receiver works
 * the other way: it collects bytes in a buffer, cuts a payload off with TakeFrame, picks the
 * decoder by KindOf and gets a value or IdeWire's error text.
 */
#include "app/IdeMessage.h"

namespace IdeMessage {

namespace {

// Borrows the array's memory without copying, so the view must not outlive the array or a change
// to it.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QByteArray bytesOf(const std::string& bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString textOf(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// T cannot be deduced and is named by the caller; W, the type that was not produced, is dropped,
// as only the error text carries over.
template <typename T, typename W> Result<T> failed(const IdeWire::Outcome<W>& outcome)
{
    return Result<T>::failure(textOf(outcome.Error));
}

} // namespace

Result<QByteArray> EncodeRequest(const IdeRequest& request)
{
    const IdeWire::Outcome<std::string> frame =
        IdeWire::EncodeRequest({request.EventId.toStdString(), request.Path.toStdString()});
    if (!frame)
        return failed<QByteArray>(frame);
    return bytesOf(*frame.Value);
}

QByteArray EncodeAnswer(const IdeAnswer& answer)
{
    return bytesOf(IdeWire::EncodeAnswer({answer.Status, answer.Message.toStdString()}));
}

Result<QByteArray> EncodeOpenDocument(const QString& path)
{
    const IdeWire::Outcome<std::string> frame = IdeWire::EncodeOpenDocument(path.toStdString());
    if (!frame)
        return failed<QByteArray>(frame);
    return bytesOf(*frame.Value);
}

PayloadKind KindOf(const QByteArray& payload)
{
    return IdeWire::KindOf(view(payload));
}

Result<IdeRequest> DecodeRequest(const QByteArray& payload)
{
    const IdeWire::Outcome<IdeWire::Request> request = IdeWire::DecodeRequest(view(payload));
    if (!request)
        return failed<IdeRequest>(request);
    return IdeRequest{textOf(request.Value->EventId), textOf(request.Value->Path)};
}

Result<IdeAnswer> DecodeAnswer(const QByteArray& payload)
{
    const IdeWire::Outcome<IdeWire::Answer> answer = IdeWire::DecodeAnswer(view(payload));
    if (!answer)
        return failed<IdeAnswer>(answer);
    return IdeAnswer{answer.Value->Status, textOf(answer.Value->Message)};
}

Result<QString> DecodeOpenDocument(const QByteArray& payload)
{
    const IdeWire::Outcome<std::string> path = IdeWire::DecodeOpenDocument(view(payload));
    if (!path)
        return failed<QString>(path);
    return textOf(*path.Value);
}

FrameState TakeFrame(QByteArray& buffer, QByteArray* payload)
{
    size_t length = 0;
    const FrameState state = IdeWire::PeekFrame(view(buffer), &length);
    if (state == FrameState::Complete) {
        *payload = buffer.mid(qsizetype(IdeWire::LengthBytes), qsizetype(length));
        // Prefix and payload go together, after the copy: with a 4-byte prefix and length 10,
        // bytes 4 to 13 are copied and 14 removed, leaving any following frame at the front.
        buffer.remove(0, qsizetype(IdeWire::LengthBytes + length));
    }
    // In the other states buffer and payload are unchanged, so an incomplete frame can be retried
    // after more bytes are appended.
    return state;
}

} // namespace IdeMessage
