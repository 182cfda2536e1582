// Pictures from outside (PictureReader): any bytes give a picture within the limits or a failure,
// never a crash, quickly; the headers read here (PNG, ICO and CUR, JPEG, BMP) are what stand
// between the bytes and any decoder's allocation.
#include "CpuBudget.h"

#include "icons/PictureReader.h"

#include <QBuffer>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Longer inputs only repeat structures: an icon directory of a few entries, a bitmap of a few
// rows, a JPEG of a few scans or a PNG of a few chunks fit in 4 KB.
constexpr std::size_t kMaxInput = 4096;
// A picture within the limits may still be large; Qt's readers are held to a few megabytes here
// (their own allocation limit, a failure past it) so that each input stays quick, while the
// headers that decide what they may allocate are exercised whole.
constexpr int kQtAllocationMb = 16;
// The most processor time a read may take; a read slower than that is a fault, such as a length
// a decoder believed (a 130-byte icon whose PNG declared a 2 GB text took tens of seconds).
constexpr double kMaxReadMs = 1000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QImageReader::setAllocationLimit(kQtAllocationMb);
    // What is made once (Qt's image formats and plugins, libpng's tables) is not timed per input.
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (const char* format : {"PNG", "JPEG", "BMP", "ICO"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        (void)PictureReader::FromBytes(bytes);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return -1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Result<QImage> picture = [&bytes] {
        const CpuBudget budget(kMaxReadMs);
        return PictureReader::FromBytes(bytes);
    }();
    if (!picture) {
        if (picture.error().isEmpty())
            std::abort(); // every refusal says why
        return 0;
    }
    const QSize s = picture->size();
    if (picture->isNull() || s.width() > PictureReader::kMaxEdge || s.height() > PictureReader::kMaxEdge ||
        static_cast<qint64>(s.width()) * s.height() > PictureReader::kMaxPixels)
        std::abort();
    return 0;
}
