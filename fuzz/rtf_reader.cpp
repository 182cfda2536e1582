// RTF reader: any bytes give styled text or a failure, never a crash, and what was read writes
// out and reads back to the same bytes.
#include "support/RtfReader.h"
#include "support/RtfWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QFont font(QStringLiteral("Helvetica"));
    const Result<StyledText> text = RtfReader::Read(bytes, font);
    if (!text)
        return 0;
    const QByteArray rtf = RtfWriter::Write(*text);
    const Result<StyledText> again = RtfReader::Read(rtf, font);
    if (!again || RtfWriter::Write(*again) != rtf)
        std::abort();
    return 0;
}
