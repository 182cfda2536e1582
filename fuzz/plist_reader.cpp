// Property-list reader: any bytes give a value or a failure, never a crash, and a value that is
// read back from its own XML form comes back unchanged.
#include "support/PlistIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Longer inputs only repeat structures: the deepest XML nesting the reader takes fits in 8 KB.
constexpr std::size_t kMaxInput = 10000;
// A value whose XML form is larger is made of the same pieces as a smaller one; writing and
// reading it again would take most of the time for nothing more.
constexpr qsizetype kMaxRoundTrip = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return -1;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<PlistValue> value = PlistIO::ReadPlistData(bytes);
    if (!value)
        return 0;
    const QByteArray xml = PlistIO::WriteXml(*value);
    if (xml.size() > kMaxRoundTrip)
        return 0;
    const Result<PlistValue> again = PlistIO::ReadPlistData(xml);
    if (!again || PlistIO::WriteXml(*again) != xml)
        std::abort();
    return 0;
}
