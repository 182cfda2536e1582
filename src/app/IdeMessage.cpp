#include "app/IdeMessage.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace IdeMessage {

namespace {

const QByteArray RequestMagic = QByteArrayLiteral("KSRQ");
const QByteArray AnswerMagic = QByteArrayLiteral("KSAN");
const QByteArray OpenMagic = QByteArrayLiteral("KSOD");

template <typename T> void append(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

QByteArray framed(const QByteArray& payload)
{
    QByteArray frame;
    frame.reserve(4 + payload.size());
    append<quint32>(frame, quint32(payload.size()));
    frame.append(payload);
    return frame;
}

bool isEventIdByte(char c)
{
    return c >= 0x21 && c <= 0x7E;
}

// Reads fields off a payload from the front; every read checks what is left first.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : mBytes(bytes) {}

    template <typename T> bool Read(T* value)
    {
        if (Left() < qsizetype(sizeof(T)))
            return false;
        *value = qFromBigEndian<T>(mBytes.constData() + mPos);
        mPos += qsizetype(sizeof(T));
        return true;
    }
    bool Read(qsizetype count, QByteArray* value)
    {
        if (count < 0 || Left() < count)
            return false;
        *value = mBytes.mid(mPos, count);
        mPos += count;
        return true;
    }
    qsizetype Left() const { return mBytes.size() - mPos; }

private:
    const QByteArray& mBytes;
    qsizetype mPos = 0;
};

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Checks the magic and version that start both kinds of payload.
Status readHead(Reader& in, const QByteArray& magic)
{
    QByteArray head;
    quint16 version = 0;
    if (!in.Read(4, &head) || head != magic || !in.Read(&version))
        return Status::failure(QStringLiteral("The message is not a Kestrel request or answer."));
    if (version != Version)
        return Status::failure(QStringLiteral("The message's version %1 is not supported.").arg(version));
    return {};
}

QByteArray cutUtf8(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = maxBytes;
    // Back up to the start of a character so the cut text is still valid UTF-8.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace

Result<QByteArray> EncodeRequest(const IdeRequest& request)
{
    const QByteArray id = request.EventId.toUtf8();
    if (id.isEmpty() || id.size() > MaxEventIdBytes || !std::all_of(id.begin(), id.end(), isEventIdByte))
        return Result<QByteArray>::failure(
            QStringLiteral("The event id must be 1 to %1 printable ASCII characters.").arg(MaxEventIdBytes));
    const QByteArray path = request.Path.toUtf8();
    if (path.isEmpty() || path.size() > MaxPathBytes || path.contains('\0'))
        return Result<QByteArray>::failure(
            QStringLiteral("The path must be 1 to %1 bytes long and hold no NUL character.").arg(MaxPathBytes));
    QByteArray payload = RequestMagic;
    append<quint16>(payload, Version);
    append<quint16>(payload, quint16(id.size()));
    payload.append(id);
    append<quint32>(payload, quint32(path.size()));
    payload.append(path);
    return framed(payload);
}

QByteArray EncodeAnswer(const IdeAnswer& answer)
{
    const QByteArray message = cutUtf8(answer.Message, MaxMessageBytes);
    QByteArray payload = AnswerMagic;
    append<quint16>(payload, Version);
    append<quint8>(payload, quint8(answer.Status));
    append<quint32>(payload, quint32(message.size()));
    payload.append(message);
    return framed(payload);
}

Result<IdeRequest> DecodeRequest(const QByteArray& payload)
{
    using R = Result<IdeRequest>;
    if (payload.size() > MaxPayloadBytes)
        return R::failure(QStringLiteral("The request is too long."));
    Reader in(payload);
    if (Status head = readHead(in, RequestMagic); !head)
        return R::failure(head.error());
    quint16 idLength = 0;
    QByteArray id;
    if (!in.Read(&idLength) || idLength == 0 || idLength > MaxEventIdBytes || !in.Read(idLength, &id) ||
        !std::all_of(id.begin(), id.end(), isEventIdByte))
        return R::failure(QStringLiteral("The request's event id is not well formed."));
    quint32 pathLength = 0;
    QByteArray path;
    if (!in.Read(&pathLength) || pathLength == 0 || pathLength > MaxPathBytes || !in.Read(pathLength, &path))
        return R::failure(QStringLiteral("The request's path is not well formed."));
    const std::optional<QString> pathText = strictUtf8(path);
    if (!pathText)
        return R::failure(QStringLiteral("The request's path is not valid UTF-8 text."));
    if (in.Left() != 0)
        return R::failure(QStringLiteral("The request has bytes after its last field."));
    return IdeRequest{QString::fromLatin1(id), *pathText};
}

Result<IdeAnswer> DecodeAnswer(const QByteArray& payload)
{
    using R = Result<IdeAnswer>;
    if (payload.size() > MaxPayloadBytes)
        return R::failure(QStringLiteral("The answer is too long."));
    Reader in(payload);
    if (Status head = readHead(in, AnswerMagic); !head)
        return R::failure(head.error());
    quint8 status = 0;
    if (!in.Read(&status) || status > quint8(IdeStatus::Busy))
        return R::failure(QStringLiteral("The answer's status is not known."));
    quint32 messageLength = 0;
    QByteArray message;
    if (!in.Read(&messageLength) || messageLength > MaxMessageBytes || !in.Read(messageLength, &message))
        return R::failure(QStringLiteral("The answer's message is not well formed."));
    const std::optional<QString> text = strictUtf8(message);
    if (!text)
        return R::failure(QStringLiteral("The answer's message is not valid UTF-8 text."));
    if (in.Left() != 0)
        return R::failure(QStringLiteral("The answer has bytes after its last field."));
    return IdeAnswer{IdeStatus(status), *text};
}

Result<QByteArray> EncodeOpenDocument(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > MaxPathBytes || bytes.contains('\0'))
        return Result<QByteArray>::failure(
            QStringLiteral("The path must be at most %1 bytes long and hold no NUL character.").arg(MaxPathBytes));
    QByteArray payload = OpenMagic;
    append<quint16>(payload, Version);
    append<quint32>(payload, quint32(bytes.size()));
    payload.append(bytes);
    return framed(payload);
}

PayloadKind KindOf(const QByteArray& payload)
{
    if (payload.startsWith(RequestMagic))
        return PayloadKind::Request;
    if (payload.startsWith(OpenMagic))
        return PayloadKind::OpenDocument;
    return PayloadKind::Other;
}

Result<QString> DecodeOpenDocument(const QByteArray& payload)
{
    using R = Result<QString>;
    if (payload.size() > MaxPayloadBytes)
        return R::failure(QStringLiteral("The message is too long."));
    Reader in(payload);
    if (Status head = readHead(in, OpenMagic); !head)
        return R::failure(head.error());
    quint32 pathLength = 0;
    QByteArray path;
    if (!in.Read(&pathLength) || pathLength > MaxPathBytes || !in.Read(pathLength, &path))
        return R::failure(QStringLiteral("The document's path is not well formed."));
    const std::optional<QString> pathText = strictUtf8(path);
    if (!pathText)
        return R::failure(QStringLiteral("The document's path is not valid UTF-8 text."));
    if (in.Left() != 0)
        return R::failure(QStringLiteral("The message has bytes after its last field."));
    return *pathText;
}

FrameState TakeFrame(QByteArray& buffer, QByteArray* payload)
{
    if (buffer.size() < 4)
        return FrameState::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(MaxPayloadBytes))
        return FrameState::Malformed;
    if (buffer.size() - 4 < qsizetype(length))
        return FrameState::Incomplete;
    *payload = buffer.mid(4, qsizetype(length));
    buffer.remove(0, 4 + qsizetype(length));
    return FrameState::Complete;
}

} // namespace IdeMessage
