// The IDE's requests come from other processes: any bytes must give a request, an answer, or a
// refusal, never a crash or an allocation larger than the input.
#include "app/IdeMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray buffer = bytes;
    QByteArray payload;
    while (IdeMessage::TakeFrame(buffer, &payload) == IdeMessage::FrameState::Complete) {
        if (const Result<IdeRequest> request = IdeMessage::DecodeRequest(payload))
            (void)IdeMessage::EncodeRequest(*request);
        if (const Result<IdeAnswer> answer = IdeMessage::DecodeAnswer(payload))
            (void)IdeMessage::EncodeAnswer(*answer);
        if (const Result<QString> document = IdeMessage::DecodeOpenDocument(payload))
            (void)IdeMessage::EncodeOpenDocument(*document);
    }
    (void)IdeMessage::DecodeRequest(bytes);
    (void)IdeMessage::DecodeAnswer(bytes);
    (void)IdeMessage::DecodeOpenDocument(bytes);
    return 0;
}
