// .icns reader: any bytes give pictures or a failure, never a crash, and the pictures that have a
// type of their own come back unchanged through our writer, re-encoded or as the elements read.
#include "icons/IcnsCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Result<IcnsCodec::Contents> contents = IcnsCodec::Read(bytes);
    if (!contents)
        return 0;
    QList<QImage> typed;
    QList<QByteArray> elements;
    for (qsizetype i = 0; i < contents->images.size(); ++i) {
        const QImage& image = contents->images.at(i);
        if (image.width() == image.height() &&
            !IcnsCodec::TypeFor(image.width(), IcnsCodec::Resolution(image)).isEmpty()) {
            typed << image;
            elements << contents->elements.value(i);
        }
    }
    for (const bool kept : {false, true}) {
        const Result<QByteArray> written =
            kept ? IcnsCodec::Write(typed, elements, contents->tableOfContents) : IcnsCodec::Write(typed);
        if (!written)
            std::abort();
        const Result<IcnsCodec::Contents> again = IcnsCodec::Read(*written);
        if (!again || again->images.size() != typed.size() || !again->skipped.isEmpty() || !again->damage.isEmpty())
            std::abort();
        for (qsizetype i = 0; i < typed.size(); ++i)
            if (again->images.at(i) != typed.at(i).convertToFormat(QImage::Format_ARGB32))
                std::abort();
    }
    return 0;
}
