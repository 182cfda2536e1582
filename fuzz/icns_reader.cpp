// .icns reader: any bytes give pictures or a failure, never a crash, quickly, and the small
// pictures that have a type of their own come back unchanged through our writer, re-encoded or as
// the elements read.
#include "CpuBudget.h"

#include "icons/IcnsCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Longer inputs only repeat structures: the run-length and mask elements of 16 to 48 pixels, a
// PNG or JPEG 2000 picture of a few pixels and the container around them fit in 4 KB.
constexpr std::size_t kMaxInput = 4096;
// The writer takes the same path for every size; encoding large pictures would take most of the
// time for nothing more.
constexpr int kMaxRoundTripEdge = 32;
// The most processor time a read may take: four times the slowest whole picture an input of this
// size holds here (a 1024-pixel JPEG 2000 of 2 KB takes about 220 ms, its pixels converted by code
// built with the sanitizers; in the release build, with its threads, about 50 ms). A read slower
// than that is a fault, such as a length a decoder believed (a 99-byte PNG whose tEXt chunk claimed
// 1.4 GB took seconds).
constexpr double kMaxReadMs = 1000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What is made once (Qt's image formats, libpng's and OpenJPEG's tables) is not timed per input.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    IcnsCodec::SetResolution(picture, 72);
    if (const Result<QByteArray> family = IcnsCodec::Write({picture}))
        (void)IcnsCodec::Read(*family);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return -1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Result<IcnsCodec::Contents> contents = [&bytes] {
        const CpuBudget budget(kMaxReadMs);
        return IcnsCodec::Read(bytes);
    }();
    if (!contents)
        return 0;
    QList<QImage> typed;
    QList<QByteArray> elements;
    for (qsizetype i = 0; i < contents->images.size(); ++i) {
        const QImage& image = contents->images.at(i);
        if (image.width() == image.height() && image.width() <= kMaxRoundTripEdge &&
            !IcnsCodec::TypeFor(image.width(), IcnsCodec::Resolution(image)).isEmpty()) {
            typed << image;
            elements << contents->elements.value(i);
        }
    }
    if (typed.isEmpty())
        return 0;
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
