#include "signing/SignedCopyCache.h"

#include "platform/FileFaults.h"
#include "signing/BundleDiscovery.h"
#include "signing/FileOperations.h"
#include "signing/FolderWalk.h"
#include "support/AtomicFile.h"
#include "support/PlistIO.h"
#include "support/PlistValue.h"
#include "support/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString indexPath(const QString& folder)
{
    return folder + QStringLiteral("/.cacheData");
}

bool isRealFolder(const QString& path)
{
    return FolderWalk::TypeOf(FolderWalk::ToPath(path)) == std::filesystem::file_type::directory;
}

} // namespace

Result<SignedCopyCache> SignedCopyCache::Open(const QString& cacheRoot, const QString& identity,
                                              const QString& entitlementsFile)
{
    using R = Result<SignedCopyCache>;
    QString entitlementsDigest;
    QByteArray entitlementsSha256;
    if (!entitlementsFile.isEmpty()) {
        QFile file(entitlementsFile);
        // Without its digest the copies would land in the folder of signings without entitlements.
        if (!file.open(QIODevice::ReadOnly))
            return R::failure(QStringLiteral("Cannot read the entitlements file “%1”.").arg(entitlementsFile));
        const QByteArray bytes = file.readAll();
        entitlementsDigest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        entitlementsSha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    }
    const QString root = QDir::cleanPath(cacheRoot);
    const QString folder = root + QLatin1Char('/') + IdentityFolderName(identity, entitlementsDigest);
    // A linked folder would receive the copies somewhere else: nothing is made through one.
    for (const QString& level : {root, folder}) {
        if (FolderWalk::TypeOf(FolderWalk::ToPath(level)) == std::filesystem::file_type::symlink)
            return R::failure(QStringLiteral("The cache folder “%1” is a symbolic link; it is not used.").arg(level));
    }
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return R::failure(QStringLiteral("Cannot create the cache folder “%1”.").arg(folder));
    if (!isRealFolder(root) || !isRealFolder(folder))
        return R::failure(QStringLiteral("The cache folder “%1” is a symbolic link; it is not used.").arg(folder));
    // Copies and indexes a killed run was writing would never be finished.
    TemporaryFiles::RemoveLeftOvers(folder, TemporaryFiles::Depth::Folder);
    SignedCopyCache cache(folder, identity, entitlementsSha256);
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

QString SignedCopyCache::SignatureKey(const QString& identifier, const QStringList& flags) const
{
    // Each part with its length, so no two different sets of parts give the same text.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const QByteArray& part) {
        hash.addData(QByteArray::number(part.size()) + ':');
        hash.addData(part);
    };
    add(mIdentity.toUtf8());
    add(identifier.toUtf8());
    add(mEntitlementsSha256);
    for (const QString& flag : flags)
        add(flag.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

void SignedCopyCache::loadIndex()
{
    const QString path = indexPath(mFolder);
    // A link in place of the index is nobody's index.
    if (FolderWalk::TypeOf(FolderWalk::ToPath(path)) != std::filesystem::file_type::regular)
        return;
    const Result<PlistValue> read = PlistIO::ReadPlistFile(path);
    if (!read || !read->isDictionary())
        return;
    const PlistValue::Dict dict = read->toDict();
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        // Entries without what the signature depended on (an older index) are not reused.
        if (it.key().isEmpty() || !it.value().isDictionary())
            continue;
        const PlistValue copyValue = it.value().value(QStringLiteral("Copy"));
        const PlistValue keyValue = it.value().value(QStringLiteral("Key"));
        const PlistValue shaValue = it.value().value(QStringLiteral("SHA256"));
        if (!copyValue.isString() || !keyValue.isString() || !shaValue.isString())
            continue;
        // An entry is trusted only when it names a copy directly inside this folder.
        const QString copy = QDir::cleanPath(copyValue.toString());
        const QFileInfo info(copy);
        if (info.path() != mFolder || info.fileName() == QLatin1String(".cacheData") ||
            info.fileName() == QLatin1String("..") || info.fileName() == QLatin1String("."))
            continue;
        const QByteArray sha = QByteArray::fromHex(shaValue.toString().toLatin1());
        if (sha.size() != 32 || keyValue.toString().isEmpty())
            continue;
        mIndex.insert(it.key().toLower(), Entry{copy, keyValue.toString(), sha});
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

bool SignedCopyCache::Lookup(const QString& digest, const QString& key) const
{
    if (digest.isEmpty() || key.isEmpty())
        return false;
    const auto it = mIndex.constFind(digest.toLower());
    if (it == mIndex.cend() || it->Key != key)
        return false;
    return FolderWalk::TypeOf(FolderWalk::ToPath(it->Copy)) == std::filesystem::file_type::regular;
}

Status SignedCopyCache::Restore(const QString& digest, const QString& key, const QString& itemPath) const
{
    if (!Lookup(digest, key))
        return Status::failure(QStringLiteral("No signed copy of “%1” is cached.").arg(itemPath));
    struct stat item;
    if (::lstat(FolderWalk::ToPath(itemPath).c_str(), &item) != 0 || !S_ISREG(item.st_mode))
        return Status::failure(QStringLiteral("“%1” is not a file; its cached copy is not used.").arg(itemPath));
    const Entry entry = mIndex.value(digest.toLower());
    FileOperations::CopyChecks checks;
    checks.Mode = unsigned(item.st_mode & 0777);
    checks.SourceWrittenByUs = true;
    checks.ExpectedSha256 = entry.Sha256;
    return FileOperations::CopyFileReplacing(entry.Copy, itemPath, checks);
}

Status SignedCopyCache::Store(const QString& digest, const QString& key, const QString& itemPath)
{
    return StoreAll({StoreItem{digest, key, itemPath}}, nullptr).front();
}

std::vector<Status> SignedCopyCache::StoreAll(const std::vector<StoreItem>& items, QThreadPool* pool)
{
    const size_t count = items.size();
    std::vector<Status> stored(count);
    std::vector<QString> copies(count);
    std::vector<QByteArray> sha(count);
    // One copy per file name: of several items of one name only the last is copied, as it is the
    // one a run of Stores would leave.
    QHash<QString, size_t> lastOfName;
    for (size_t i = 0; i < count; ++i) {
        copies[i] = copyPathFor(items[i].Path);
        if (!copies[i].isEmpty())
            lastOfName.insert(copies[i], i);
    }
    std::vector<size_t> toCopy;
    for (size_t i = 0; i < count; ++i)
        if (!copies[i].isEmpty() && lastOfName.value(copies[i]) == i && !items[i].Digest.isEmpty() &&
            !items[i].Key.isEmpty())
            toCopy.push_back(i);
    const auto copy = [&](size_t i) {
        FileOperations::CopyChecks checks;
        checks.Sha256 = &sha[i];
        // The index keeps the copy's digest and a restore checks it, so a copy the disk lost in a
        // crash is refused there; the cache flushes once, with its index (Save).
        checks.Sync = false;
        stored[i] = FileOperations::CopyFileReplacing(items[i].Path, copies[i], checks);
    };
    if (pool && toCopy.size() > 1)
        QtConcurrent::blockingMap(pool, toCopy, copy);
    else
        std::for_each(toCopy.begin(), toCopy.end(), copy);

    // The index is changed here only, on the calling thread.
    for (size_t i = 0; i < count; ++i) {
        if (copies[i].isEmpty())
            continue;
        // The entries of the file stored under that name before no longer hold.
        for (auto it = mIndex.begin(); it != mIndex.end();) {
            if (it->Copy == copies[i])
                it = mIndex.erase(it);
            else
                ++it;
        }
        if (lastOfName.value(copies[i]) != i || items[i].Digest.isEmpty() || items[i].Key.isEmpty() || !stored[i])
            continue;
        mIndex.insert(items[i].Digest.toLower(), Entry{copies[i], items[i].Key, sha[i]});
        mStored.insert(copies[i]);
    }
    return stored;
}

Status SignedCopyCache::Save() const
{
    PlistValue::Dict dict;
    for (auto it = mIndex.cbegin(); it != mIndex.cend(); ++it) {
        PlistValue entry = PlistValue::dictionary();
        entry.insert(QStringLiteral("Copy"), PlistValue::string(it->Copy));
        entry.insert(QStringLiteral("Key"), PlistValue::string(it->Key));
        entry.insert(QStringLiteral("SHA256"), PlistValue::string(QString::fromLatin1(it->Sha256.toHex())));
        dict.insert(it.key(), entry);
    }
    // Written beside the index and renamed over it: a link in its place is replaced, not followed.
    const Status written = AtomicFile::Write(indexPath(mFolder), PlistIO::WriteXml(PlistValue::dictionary(dict)));
    if (written)
        return written;
    // No index is known to name this run's copies: left, they would only take up room; removed, a
    // copy an index still names is a miss, which costs a signing.
    for (const QString& copy : mStored)
        ::unlink(FolderWalk::ToPath(copy).c_str());
    return Status::failure(written.error() +
                           QStringLiteral(" The cache of signed copies was not updated; the copies this run made "
                                          "for it were removed."));
}
