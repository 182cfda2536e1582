#include "icons/IconFile.h"

#include "icons/IcnsCodec.h"
#include "support/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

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
    pictures.fill(QImage());
    mLoadProblem.clear();
    QFile file(mPath);
    if (file.size() > kMaxFileSize) {
        mLoadProblem = AtomicFile::Failure("read", mPath, QStringLiteral("The file is too large for an icon file."));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        mLoadProblem = AtomicFile::Failure("read", mPath, file.errorString());
        return;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    const Result<IcnsCodec::Contents> contents = IcnsCodec::Read(bytes);
    if (!contents) {
        mLoadProblem = AtomicFile::Failure("read", mPath, contents.error());
        return;
    }
    mLoadProblem = contents->skipped.join(QLatin1Char('\n'));
    for (int i = 0; i < kSlots && i < contents->images.size(); ++i)
        pictures[static_cast<std::size_t>(i)] = contents->images.at(i);
}

Status IconFile::Save() const
{
    for (const QImage& p : pictures)
        if (p.isNull())
            return Status::failure(AtomicFile::Failure("save", mPath, QStringLiteral("A size has no picture.")));
    const Result<QByteArray> bytes = IcnsCodec::Write(QList<QImage>(pictures.begin(), pictures.end()));
    if (!bytes)
        return Status::failure(AtomicFile::Failure("save", mPath, bytes.error()));
    return AtomicFile::Write(mPath, *bytes, "save");
}
