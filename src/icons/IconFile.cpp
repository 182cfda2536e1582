/*
 * Moves pictures between an .icns file and the public slots, with IcnsCodec handling the format
 * and AtomicFile the replacement of the file. Load keeps a private copy of every picture read
 * beside the raw elements it came from. Save compares the slots, which callers may change in
 * between, with those copies to find the pictures whose elements can go back as they were.
 */
#include "icons/IconFile.h"

#include "icons/IcnsCodec.h"
#include "platform/FileFaults.h"
#include "support/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Ten PNG pictures up to 1024 pixels are a few megabytes; a larger file is no icon of ours.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

} // namespace

IconFile::IconFile(QString path) : mPath(std::move(path))
{
    if (QFileInfo::exists(mPath))
        Load();
}

void IconFile::Load()
{
    if (mPath.isEmpty())
        return;
    // Everything is emptied before the first check that can fail, so a failed read leaves no
    // pictures or elements of an earlier one for Save to match.
    pictures.fill(QImage());
    mLoadProblem.clear();
    mRead.clear();
    mReadElements.clear();
    mTableOfContents = false;
    QFile file(mPath);
    if (file.size() > kMaxFileSize) {
        mLoadProblem = AtomicFile::Failure("read", mPath, QStringLiteral("The file is too large for an icon file."));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        mLoadProblem = AtomicFile::Failure("read", mPath, file.errorString());
        return;
    }
    // Asking for one byte beyond the limit keeps the read bounded even if the file grows after its
    // size was checked.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    const Result<IcnsCodec::Contents> contents = IcnsCodec::Read(bytes);
    if (!contents) {
        mLoadProblem = AtomicFile::Failure("read", mPath, contents.error());
        return;
    }
    QStringList problems;
    if (!contents->damage.isEmpty())
        problems << QStringLiteral("The icon file is damaged: %1.").arg(contents->damage);
    problems << contents->skipped;
    // With 12 elements left out and 5 of them named, this line says 7 more.
    if (const qsizetype more = contents->skippedCount - contents->skipped.size(); more > 0)
        problems << QStringLiteral("And %1 more elements were left out.").arg(more);
    mLoadProblem = problems.join(QLatin1Char('\n'));
    for (int i = 0; i < kSlots && i < contents->images.size(); ++i)
        pictures[static_cast<std::size_t>(i)] = contents->images.at(i);
    mRead = contents->images;
    mReadElements = contents->elements;
    mTableOfContents = contents->tableOfContents;
}

QByteArray IconFile::keptElements(const QImage& picture) const
{
    // Every element the file held for this size goes back when one of them is the picture.
    QByteArray kept;
    bool unchanged = false;
    const int dpi = IcnsCodec::Resolution(picture);
    for (qsizetype i = 0; i < mRead.size() && i < mReadElements.size(); ++i) {
        const QImage& read = mRead.at(i);
        // Pixel size alone does not identify a slot: 32 pixels at 72 dpi and at 144 dpi are
        // different elements.
        if (read.size() != picture.size() || IcnsCodec::Resolution(read) != dpi)
            continue;
        kept += mReadElements.at(i);
        unchanged = unchanged || read == picture;
    }
    return unchanged ? kept : QByteArray();
}

Status IconFile::Save() const
{
    for (const QImage& p : pictures)
        if (p.isNull())
            return Status::failure(AtomicFile::Failure("save", mPath, QStringLiteral("A size has no picture.")));
    // One entry per slot, in slot order; an empty one marks a picture that is new or edited.
    QList<QByteArray> kept;
    for (const QImage& p : pictures)
        kept << keptElements(p);
    const Result<QByteArray> bytes =
        IcnsCodec::Write(QList<QImage>(pictures.begin(), pictures.end()), kept, mTableOfContents);
    if (!bytes)
        return Status::failure(AtomicFile::Failure("save", mPath, bytes.error()));
    if (const int injected = FileFaults::Injected(FileFaults::Operation::WriteFile, mPath))
        return Status::failure(AtomicFile::Failure("save", mPath, QString::fromLocal8Bit(std::strerror(injected))));
    return AtomicFile::Write(mPath, *bytes, "save");
}
