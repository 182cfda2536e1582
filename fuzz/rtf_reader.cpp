// RTF reader: any bytes give styled text or a failure, never a crash, and what was read writes
// out, reads back and writes again to the same bytes.
#include "support/RtfReader.h"
#include "support/RtfWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Longer inputs only repeat structures: the deepest nesting the reader takes is 257 bytes.
constexpr std::size_t kMaxInput = 4096;

const QFont* defaultFont = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const QFont font(QStringLiteral("Helvetica"));
    defaultFont = &font;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return -1;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<StyledText> text = RtfReader::Read(bytes, *defaultFont);
    if (!text)
        return 0;
    const QByteArray rtf = RtfWriter::Write(*text);
    const Result<StyledText> again = RtfReader::Read(rtf, *defaultFont);
    if (!again || RtfWriter::Write(*again) != rtf)
        std::abort();
    return 0;
}
