#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QThreadPool;

// The per-user cache of signed copies: for one signing identity and entitlements file, a folder of
// signed files and an index (.cacheData) from the digest of each file before signing to its signed
// copy, so an unchanged file is restored instead of signed again. Nothing in it is needed for
// correctness: whatever is missing or damaged only costs a signing. Every operation is a plain file
// operation, callable off the GUI thread; one object is used by one job at a time. The const
// operations may run on several threads at once; Store only while nothing else runs on the object.
// Copies are not flushed to disk one by one: the index, written last, is.
//
// A copy is reused only for a signing with the same signature key (identity, identifier,
// entitlements bytes and flags). The cache never writes through a symbolic link, and restores only
// a regular file with a single link whose bytes are those it stored.
class SignedCopyCache final
{
public:
    // One signed copy in the index.
    struct Entry
    {
        QString Copy;      // its path inside Folder()
        QString Key;       // the signature key it was signed under
        QByteArray Sha256; // of the copy as stored
    };

    // Opens the identity folder for identity and entitlementsFile (empty: none) inside cacheRoot,
    // creating it, and loads its index; a missing or damaged index is an empty one. Fails when the
    // folder cannot be created, the cache or identity folder is a link, or the entitlements file
    // cannot be read.
    static Result<SignedCopyCache> Open(const QString& cacheRoot, const QString& identity,
                                        const QString& entitlementsFile);

    // The identity folder's name: the Base64 text of the MD5 digest of identity, "/" written as "_"
    // so the name stays one path component, followed by entitlementsDigest.
    static QString IdentityFolderName(const QString& identity, const QString& entitlementsDigest);

    // The MD5 digest of a file's contents in lower-case hexadecimal, as md5 prints it; empty for a
    // folder or a file that cannot be read (such an item is not cached).
    static QString GetMD5ForFile(const QString& path);

    // The key of a signing of a file with identifier and flags (the arguments besides identity,
    // identifier, entitlements and the file) under this cache's identity and entitlements.
    QString SignatureKey(const QString& identifier, const QStringList& flags) const;

    const QString& Folder() const { return mFolder; }
    // Digest (lower case) to its signed copy.
    const QMap<QString, Entry>& Index() const { return mIndex; }

    // Whether a signed copy for the digest, signed under key, is at hand.
    bool Lookup(const QString& digest, const QString& key) const;
    // Replaces the item by the signed copy for the digest and key, keeping the item's permission
    // bits. The copy is written beside the item and renamed over it, so on failure the item is
    // still there (and is to be signed).
    Status Restore(const QString& digest, const QString& key, const QString& itemPath) const;
    // Keeps a copy of the item just signed under key, under its file name, for the digest it had
    // before signing. Entries of an earlier file of that name are forgotten first; an empty digest
    // stores nothing. Only for a signing that succeeded.
    Status Store(const QString& digest, const QString& key, const QString& itemPath);
    // Store for several items: the copies are made side by side on the pool, and the index ends as
    // one Store after another, in the order given, would leave it. A status for each item.
    struct StoreItem
    {
        QString Digest;
        QString Key;
        QString Path;
    };
    std::vector<Status> StoreAll(const std::vector<StoreItem>& items, QThreadPool* pool);
    // Writes the index to .cacheData (atomically, replacing a link rather than following it). When
    // it cannot, the copies stored since Open are removed, since no index names them, and the
    // failure says the cache was not updated.
    Status Save() const;

private:
    SignedCopyCache(QString folder, QString identity, QByteArray entitlementsSha256)
        : mFolder(std::move(folder)), mIdentity(std::move(identity)), mEntitlementsSha256(std::move(entitlementsSha256))
    {}
    void loadIndex();
    QString copyPathFor(const QString& itemPath) const;

    QString mFolder;
    QString mIdentity;
    QByteArray mEntitlementsSha256;
    QMap<QString, Entry> mIndex;
    QSet<QString> mStored; // copies written by this object
};
