#pragma once

// The bytes of the IDE's requests, in the C++ standard library alone: kestrel-send links no Qt, and
// the program reads and writes the same bytes through IdeMessage, which wraps these functions.
//
// The messages travel over a local socket as frames: a 4-byte big-endian payload length, then the
// payload. One message goes each way per connection: the sender's, then the program's answer.
//
// Request payload: "KSRQ", version (2 bytes), event-id length (2 bytes) and the event id
// (printable ASCII), path length (4 bytes) and the path (UTF-8). Answer payload: "KSAN", version
// (2 bytes), status (1 byte), message length (4 bytes) and the message (UTF-8). All integers are
// big-endian; nothing may follow the last field.
//
// A second start of the program hands each of its documents to the running one as an open
// payload: "KSOD", version (2 bytes), path length (4 bytes) and the path (UTF-8; empty when the
// start named no document). It is answered like a request, without waiting for a job: Handled
// when the document was taken, Failed when the program is quitting and takes nothing more,
// NotHandled when it refuses it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the program answered a request.
enum class IdeStatus : std::uint8_t {
    Handled = 0,    // the job ran and ended well
    NotHandled = 1, // the request was refused, or no job ran
    Failed = 2,     // the job ran and failed, or was stopped (a hand-over: the program is quitting)
    Busy = 3,       // too many requests are open; nothing was done, try again later
};

namespace IdeWire {

inline constexpr std::uint16_t Version = 1;
inline constexpr std::size_t LengthBytes = 4;
inline constexpr std::size_t MaxEventIdBytes = 32;
inline constexpr std::size_t MaxPathBytes = 4096;
inline constexpr std::size_t MaxMessageBytes = 4096;
// No payload of any kind can be longer; a frame announcing more is refused unread.
inline constexpr std::size_t MaxPayloadBytes = 8192;

// A value, or a sentence the user can read on why there is none.
template <typename T> struct Outcome
{
    std::optional<T> Value;
    std::string Error;

    explicit operator bool() const { return Value.has_value(); }
};

// Texts are UTF-8.
struct Request
{
    std::string EventId;
    std::string Path;
};

struct Answer
{
    IdeStatus Status = IdeStatus::NotHandled;
    std::string Message; // why it was refused or failed; may be empty
};

// Whole frames, length prefix included. A request whose event id or path cannot be sent is refused;
// an answer's message is cut to MaxMessageBytes on a character boundary.
Outcome<std::string> EncodeRequest(const Request& request);
std::string EncodeAnswer(const Answer& answer);
// The path may be empty.
Outcome<std::string> EncodeOpenDocument(std::string_view path);

enum class PayloadKind { Request, OpenDocument, Other };
// Which kind of message a payload (without the length prefix) claims to be, by its magic.
PayloadKind KindOf(std::string_view payload);

// Payloads without the length prefix.
Outcome<Request> DecodeRequest(std::string_view payload);
Outcome<Answer> DecodeAnswer(std::string_view payload);
Outcome<std::string> DecodeOpenDocument(std::string_view payload);

enum class FrameState {
    Incomplete, // more bytes are needed
    Complete,   // the buffer starts with a whole frame
    Malformed,  // the length prefix announces more than any message can hold
};

// Looks at the start of a receive buffer; *payloadLength is set when a whole frame is there.
FrameState PeekFrame(std::string_view buffer, std::size_t* payloadLength);
// Takes the first frame off a receive buffer into *payload.
FrameState TakeFrame(std::string& buffer, std::string* payload);

// Well-formed UTF-8 that holds no NUL character.
bool IsUtf8Text(std::string_view bytes);

} // namespace IdeWire
