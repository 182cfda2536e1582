// A 2000 × 2000 picture pasted from another program: what the window's thread spends taking it off
// the clipboard (PictureReader::Offered) before a worker reads it, and that worker's read. The other
// program is played in-process: like a program owning the X11 clipboard, it makes the picture in a
// type only when that type is asked for, and it offers the types a Qt program offers (every type Qt
// here can write). The transfer between the programs is left out. Prints median and worst
// in milliseconds.
//
// Usage: bench_picture_paste [rounds]
#include "BenchFigures.h"

#include "icons/PictureReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The picture's owner, making it in each type asked for.
class Owner final : public QMimeData
{
public:
    Owner(QImage picture, QStringList types) : mPicture(std::move(picture)), mTypes(std::move(types)) {}
    QStringList formats() const override { return mTypes + QStringList{QStringLiteral("application/x-qt-image")}; }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        const QList<QByteArray> writers = QImageWriter::imageFormatsForMimeType(type.toLatin1());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!writers.isEmpty())
            mPicture.save(&buffer, writers.first().constData());
        return bytes;
    }

private:
    QImage mPicture;
    QStringList mTypes;
};

QImage drawPicture(int edge)
{
    QImage picture(edge, edge, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(edge / 3.0, edge / 3.0, edge * 0.7);
    fill.setColorAt(0, QColor(250, 200, 60));
    fill.setColorAt(1, QColor(30, 60, 160));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(edge * 0.05, edge * 0.05, edge * 0.9, edge * 0.9), edge * 0.2, edge * 0.2);
    return picture;
}

void print(const char* what, const std::vector<double>& ms)
{
    const Figures f = Summarise(ms);
    std::printf("%-48s median %9.1f ms   worst %9.1f ms   (%zu runs)\n", what, f.median, f.worst, ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // What a Qt program offers for a picture it copies: every type Qt can write.
    QStringList qtProgram;
    for (const QByteArray& type : QImageWriter::supportedMimeTypes())
        qtProgram << QString::fromLatin1(type);
    const Owner owner(drawPicture(2000), qtProgram);

    std::vector<double> taken, read;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const PictureReader::OfferedPicture offered = PictureReader::Offered(&owner);
        taken.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const bool ok = !PictureReader::Decode(offered).picture.isNull();
        read.push_back(t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::fprintf(stderr, "the pasted picture was not read\n");
            return 1;
        }
    }
    std::printf("%lld types offered\n", static_cast<long long>(qtProgram.size()));
    print("taken off the clipboard (window's thread)", taken);
    print("read (worker thread)", read);
    return 0;
}
