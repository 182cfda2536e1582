// Bookmark bytes come from project documents and preferences: any bytes must give a bookmark or a
// failure, never a crash or an allocation larger than the input.
#include "support/Base64Lines.h"
#include "support/Bookmark.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<BookmarkData> decoded = DecodeBookmark(bytes);
    if (decoded)
        (void)EncodeBookmark(*decoded);
    (void)ResolveBookmark(bytes, true);
    (void)DecodeBase64Lines(QString::fromLatin1(bytes));
    return 0;
}
