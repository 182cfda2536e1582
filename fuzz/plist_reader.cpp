// Property-list reader: any bytes give a value or a failure, never a crash, and a value that is
// read back from its own XML form comes back unchanged.
#include "support/PlistIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Result<PlistValue> value = PlistIO::ReadPlistData(bytes);
    if (!value)
        return 0;
    const QByteArray xml = PlistIO::WriteXml(*value);
    const Result<PlistValue> again = PlistIO::ReadPlistData(xml);
    if (!again || PlistIO::WriteXml(*again) != xml)
        std::abort();
    return 0;
}
