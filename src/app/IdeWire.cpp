/*
 * Turns requests, answers and open messages into length-prefixed big-endian frames and back. An
 * encoder checks or cuts its fields, writes magic and version, then the fields, and framed puts
 * the length in front. On the receiving side TakeFrame strips that prefix, KindOf can tell which
 * decoder fits, and the decoder walks the payload with a Reader. Nothing is kept between calls:
 * the receive buffer belongs to the caller, and a refusal travels back as text in an Outcome.
 */
#include "app/IdeWire.h"

#include <algorithm>

namespace IdeWire {

namespace {

constexpr std::string_view RequestMagic = "KSRQ";
constexpr std::string_view AnswerMagic = "KSAN";
constexpr std::string_view OpenMagic = "KSOD";

template <typename T> void append(std::string& out, T value)
{
    // Highest byte first: 258 as a 16-bit value is shifted by 8 and then 0, giving 01 02. A
    // one-byte type starts at shift 0 and writes a single byte.
    for (int shift = int(sizeof(T) - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// The caller must make sure sizeof(T) bytes are there; Reader and PeekFrame test that first.
template <typename T> T bigEndian(const char* bytes)
{
    T value = 0;
    // Bytes go through unsigned char because a plain char may be signed, and 0x90 would then
    // spread ones over the higher bits. 01 02 gives 1, then 1 * 256 + 2 = 258.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = T((value << 8) | T(static_cast<unsigned char>(bytes[i])));
    return value;
}

std::string framed(std::string_view payload)
{
    std::string frame;
    frame.reserve(LengthBytes + payload.size());
    // The length doesn't count its own four bytes: a 10-byte payload makes a 14-byte frame. The
    // callers bound their fields beforehand, the largest request being 4 + 2 + 2 + 32 + 4 + 4096 =
    // 4140 bytes, so the cast loses nothing.
    append<std::uint32_t>(frame, std::uint32_t(payload.size()));
    frame.append(payload);
    return frame;
}

bool isEventIdByte(char c)
{
    // Space and DEL fall outside the range. Bytes from 0x80 up fail whether char is signed
    // (negative) or not (too large).
    return c >= 0x21 && c <= 0x7E;
}

// Reads fields off a payload from the front; every read checks what is left first.
class Reader
{
public:
    // Holds a view, not a copy: the payload must outlive the reader and the views read from it.
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}

    template <typename T> bool Read(T* value)
    {
        if (Left() < sizeof(T))
            return false;
        *value = bigEndian<T>(mBytes.data() + mPos);
        mPos += sizeof(T);
        return true;
    }
    bool Read(std::size_t count, std::string_view* value)
    {
        // Comparing with what is left, rather than adding count to mPos, can't overflow for a huge
        // announced length. A failed read moves nothing, so mPos never passes the end and Left
        // never wraps.
        if (Left() < count)
            return false;
        *value = mBytes.substr(mPos, count);
        mPos += count;
        return true;
    }
    std::size_t Left() const { return mBytes.size() - mPos; }

private:
    std::string_view mBytes;
    std::size_t mPos = 0;
};

// Checks the magic and version that start every kind of payload; the failure's text when they
// are wrong.
std::string readHead(Reader& in, std::string_view magic)
{
    std::string_view head;
    std::uint16_t version = 0;
    // A payload too short for magic and version gets the same text as one with the wrong magic. On
    // success the reader stands after these six bytes, at the first field.
    if (!in.Read(4, &head) || head != magic || !in.Read(&version))
        return "The message is not a Kestrel request or answer.";
    if (version != Version)
        return "The message's version " + std::to_string(version) + " is not supported.";
    return {};
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Back up to the start of a character so the cut text is still valid UTF-8.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

template <typename T> Outcome<T> refused(std::string why)
{
    return Outcome<T>{std::nullopt, std::move(why)};
}

} // namespace

bool IsUtf8Text(std::string_view bytes)
{
    // Empty text passes; callers that need at least one byte test for it themselves.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        const unsigned char lead = byte(i);
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The ranges of well-formed sequences: no overlong forms, no surrogates, nothing past U+10FFFF.
        std::size_t length = 0;
        // Bounds for the second byte, narrowed below for four lead bytes. E0 80 AF, for instance,
        // would spell "/" in three bytes and fails because 80 is under A0.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Reached by 80 to C1 and F5 to FF: continuation bytes without a lead, leads of
            // overlong pairs, and leads past the Unicode range.
            return false;
        }
        // A sequence cut off at the end is refused before its later bytes are read.
        if (bytes.size() - i < length)
            return false;
        if (byte(i + 1) < low || byte(i + 1) > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

Outcome<std::string> EncodeRequest(const Request& request)
{
    const std::string& id = request.EventId;
    // These limits match those in DecodeRequest; changing one side alone would make frames that
    // the other refuses.
    if (id.empty() || id.size() > MaxEventIdBytes || !std::all_of(id.begin(), id.end(), isEventIdByte))
        return refused<std::string>("The event id must be 1 to " + std::to_string(MaxEventIdBytes) +
                                    " printable ASCII characters.");
    const std::string& path = request.Path;
    if (path.empty() || path.size() > MaxPathBytes || !IsUtf8Text(path))
        return refused<std::string>("The path must be 1 to " + std::to_string(MaxPathBytes) +
                                    " bytes of UTF-8 text and hold no NUL character.");
    std::string payload(RequestMagic);
    append<std::uint16_t>(payload, Version);
    append<std::uint16_t>(payload, std::uint16_t(id.size()));
    payload.append(id);
    append<std::uint32_t>(payload, std::uint32_t(path.size()));
    payload.append(path);
    return {framed(payload), {}};
}

std::string EncodeAnswer(const Answer& answer)
{
    // Too long a message is shortened rather than refused, so there is always an answer to send.
    // The text isn't checked here: a message that isn't UTF-8, or holds a NUL, is encoded but then
    // refused by DecodeAnswer.
    const std::string_view message = cutUtf8(answer.Message, MaxMessageBytes);
    std::string payload(AnswerMagic);
    append<std::uint16_t>(payload, Version);
    append<std::uint8_t>(payload, std::uint8_t(answer.Status));
    append<std::uint32_t>(payload, std::uint32_t(message.size()));
    payload.append(message);
    return framed(payload);
}

Outcome<std::string> EncodeOpenDocument(std::string_view path)
{
    // No test for emptiness, unlike EncodeRequest: an empty path gives a payload of 4 + 2 + 4 = 10
    // bytes.
    if (path.size() > MaxPathBytes || !IsUtf8Text(path))
        return refused<std::string>("The path must be at most " + std::to_string(MaxPathBytes) +
                                    " bytes of UTF-8 text and hold no NUL character.");
    std::string payload(OpenMagic);
    append<std::uint16_t>(payload, Version);
    append<std::uint32_t>(payload, std::uint32_t(path.size()));
    payload.append(path);
    return {framed(payload), {}};
}

PayloadKind KindOf(std::string_view payload)
{
    // Looks at the magic alone, so the version and fields may still be wrong. An answer's payload
    // counts as Other.
    if (payload.starts_with(RequestMagic))
        return PayloadKind::Request;
    if (payload.starts_with(OpenMagic))
        return PayloadKind::OpenDocument;
    return PayloadKind::Other;
}

Outcome<Request> DecodeRequest(std::string_view payload)
{
    if (payload.size() > MaxPayloadBytes)
        return refused<Request>("The request is too long.");
    Reader in(payload);
    if (std::string head = readHead(in, RequestMagic); !head.empty())
        return refused<Request>(std::move(head));
    std::uint16_t idLength = 0;
    std::string_view id;
    // The order matters: the length is read, then bounded, then used to take the id. Id "42" and
    // path "/a" make a payload of 4 + 2 + 2 + 2 + 4 + 2 = 16 bytes.
    if (!in.Read(&idLength) || idLength == 0 || idLength > MaxEventIdBytes || !in.Read(idLength, &id) ||
        !std::all_of(id.begin(), id.end(), isEventIdByte))
        return refused<Request>("The request's event id is not well formed.");
    std::uint32_t pathLength = 0;
    std::string_view path;
    if (!in.Read(&pathLength) || pathLength == 0 || pathLength > MaxPathBytes || !in.Read(pathLength, &path))
        return refused<Request>("The request's path is not well formed.");
    if (!IsUtf8Text(path))
        return refused<Request>("The request's path is not valid UTF-8 text.");
    if (in.Left() != 0)
        return refused<Request>("The request has bytes after its last field.");
    // The fields are copied into strings of their own, so the result no longer depends on the
    // payload.
    return {Request{std::string(id), std::string(path)}, {}};
}

Outcome<Answer> DecodeAnswer(std::string_view payload)
{
    if (payload.size() > MaxPayloadBytes)
        return refused<Answer>("The answer is too long.");
    Reader in(payload);
    if (std::string head = readHead(in, AnswerMagic); !head.empty())
        return refused<Answer>(std::move(head));
    std::uint8_t status = 0;
    // Checked before the cast below, so the result is always a named status. Busy has to stay the
    // highest value, or this bound must move with the enum.
    if (!in.Read(&status) || status > std::uint8_t(IdeStatus::Busy))
        return refused<Answer>("The answer's status is not known.");
    std::uint32_t messageLength = 0;
    std::string_view message;
    if (!in.Read(&messageLength) || messageLength > MaxMessageBytes || !in.Read(messageLength, &message))
        return refused<Answer>("The answer's message is not well formed.");
    if (!IsUtf8Text(message))
        return refused<Answer>("The answer's message is not valid UTF-8 text.");
    if (in.Left() != 0)
        return refused<Answer>("The answer has bytes after its last field.");
    return {Answer{IdeStatus(status), std::string(message)}, {}};
}

Outcome<std::string> DecodeOpenDocument(std::string_view payload)
{
    if (payload.size() > MaxPayloadBytes)
        return refused<std::string>("The message is too long.");
    Reader in(payload);
    if (std::string head = readHead(in, OpenMagic); !head.empty())
        return refused<std::string>(std::move(head));
    std::uint32_t pathLength = 0;
    std::string_view path;
    // A length of zero is accepted here and reads an empty view, which stands for a start that
    // named no document.
    if (!in.Read(&pathLength) || pathLength > MaxPathBytes || !in.Read(pathLength, &path))
        return refused<std::string>("The document's path is not well formed.");
    if (!IsUtf8Text(path))
        return refused<std::string>("The document's path is not valid UTF-8 text.");
    if (in.Left() != 0)
        return refused<std::string>("The message has bytes after its last field.");
    return {std::string(path), {}};
}

FrameState PeekFrame(std::string_view buffer, std::size_t* payloadLength)
{
    if (buffer.size() < LengthBytes)
        return FrameState::Incomplete;
    const std::uint32_t length = bigEndian<std::uint32_t>(buffer.data());
    // Decided as soon as the four length bytes are in, so a receiver needn't gather a payload that
    // would be refused anyway.
    if (length > MaxPayloadBytes)
        return FrameState::Malformed;
    // The first test keeps this subtraction from wrapping. With a prefix announcing 16, a buffer
    // of 12 bytes holds 8 of them and is Incomplete; from 20 bytes on it is Complete.
    if (buffer.size() - LengthBytes < length)
        return FrameState::Incomplete;
    *payloadLength = length;
    return FrameState::Complete;
}

FrameState TakeFrame(std::string& buffer, std::string* payload)
{
    std::size_t length = 0;
    const FrameState state = PeekFrame(buffer, &length);
    if (state == FrameState::Complete) {
        payload->assign(buffer, LengthBytes, length);
        // Bytes after the frame stay and become the start of the next one. Unless the state is
        // Complete, neither buffer nor payload is changed, so the caller can append more bytes and
        // ask again.
        buffer.erase(0, LengthBytes + length);
    }
    return state;
}

} // namespace IdeWire
