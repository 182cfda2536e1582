#include "signing/SignedCopyCache.h"

#include "signing/BundleDiscovery.h"
#include "signing/FileOperations.h"
#include "support/PlistIO.h"
#include "support/PlistValue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString indexPath(const QString& folder)
{
    return folder + QStringLiteral("/.cacheData");
}

} // namespace

Result<SignedCopyCache> SignedCopyCache::Open(const QString& cacheRoot, const QString& identity,
                                              const QString& entitlementsFile)
{
    using R = Result<SignedCopyCache>;
    QString entitlementsDigest;
    if (!entitlementsFile.isEmpty()) {
        entitlementsDigest = GetMD5ForFile(entitlementsFile);
        // Without its digest the copies would land in the folder of signings without entitlements.
        if (entitlementsDigest.isEmpty())
            return R::failure(QStringLiteral("Cannot read the entitlements file “%1”.").arg(entitlementsFile));
    }
    const QString folder =
        QDir::cleanPath(cacheRoot + QLatin1Char('/') + IdentityFolderName(identity, entitlementsDigest));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return R::failure(QStringLiteral("Cannot create the cache folder “%1”.").arg(folder));
    SignedCopyCache cache(folder);
    cache.loadIndex();
    return cache;
}

QString SignedCopyCache::IdentityFolderName(const QString& identity, const QString& entitlementsDigest)
{
    QByteArray base64 = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Md5).toBase64();
    base64.replace('/', '_');
    return QString::fromLatin1(base64) + entitlementsDigest;
}

QString SignedCopyCache::GetMD5ForFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

void SignedCopyCache::loadIndex()
{
    const Result<PlistValue> read = PlistIO::ReadPlistFile(indexPath(mFolder));
    if (!read || !read->isDictionary())
        return;
    const PlistValue::Dict dict = read->toDict();
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        if (it.key().isEmpty() || !it.value().isString())
            continue;
        // An entry is trusted only when it names a copy directly inside this folder.
        const QString copy = QDir::cleanPath(it.value().toString());
        const QFileInfo info(copy);
        if (info.path() != mFolder || info.fileName() == QLatin1String(".cacheData") ||
            info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
            continue;
        mIndex.insert(it.key().toLower(), copy);
    }
}

QString SignedCopyCache::copyPathFor(const QString& itemPath) const
{
    const QString name = BundleDiscovery::ItemName(itemPath);
    if (name.isEmpty() || name == QLatin1String(".cacheData") || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    return mFolder + QLatin1Char('/') + name;
}

bool SignedCopyCache::Lookup(const QString& digest) const
{
    if (digest.isEmpty())
        return false;
    const auto it = mIndex.constFind(digest.toLower());
    if (it == mIndex.cend())
        return false;
    const QFileInfo copy(*it);
    return copy.isFile() && !copy.isSymLink();
}

Status SignedCopyCache::Restore(const QString& digest, const QString& itemPath) const
{
    if (!Lookup(digest))
        return Status::failure(QStringLiteral("No signed copy of “%1” is cached.").arg(itemPath));
    return FileOperations::CopyFileReplacing(mIndex.value(digest.toLower()), itemPath);
}

Status SignedCopyCache::Store(const QString& digest, const QString& itemPath)
{
    const QString copy = copyPathFor(itemPath);
    if (copy.isEmpty())
        return {};
    // One copy per file name: the entries of the file stored there before no longer hold.
    for (auto it = mIndex.begin(); it != mIndex.end();) {
        if (*it == copy)
            it = mIndex.erase(it);
        else
            ++it;
    }
    if (digest.isEmpty())
        return {};
    if (Status s = FileOperations::CopyFileReplacing(itemPath, copy); !s)
        return s;
    mIndex.insert(digest.toLower(), copy);
    return {};
}

Status SignedCopyCache::Save() const
{
    PlistValue::Dict dict;
    for (auto it = mIndex.cbegin(); it != mIndex.cend(); ++it)
        dict.insert(it.key(), PlistValue::string(it.value()));
    return PlistIO::WritePlistFile(indexPath(mFolder), PlistValue::dictionary(dict));
}
