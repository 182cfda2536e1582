#pragma once

#include "support/Result.h"

#include <QMap>
#include <QString>

// The per-user cache of signed copies: for one signing identity and entitlements file, a folder of
// signed files and an index (.cacheData) from the digest of each file before signing to its signed
// copy, so an unchanged file is restored instead of signed again. Nothing in it is needed for
// correctness: whatever is missing or damaged only costs a signing. Every operation is a plain file
// operation, callable off the GUI thread; one object is used by one job at a time.
class SignedCopyCache final
{
public:
    // Opens the identity folder for identity and entitlementsFile (empty: none) inside cacheRoot,
    // creating it, and loads its index; a missing or damaged index is an empty one. Fails when the
    // folder cannot be created or the entitlements file cannot be read.
    static Result<SignedCopyCache> Open(const QString& cacheRoot, const QString& identity,
                                        const QString& entitlementsFile);

    // The identity folder's name: the Base64 text of the MD5 digest of identity, "/" written as "_"
    // so the name stays one path component, followed by entitlementsDigest.
    static QString IdentityFolderName(const QString& identity, const QString& entitlementsDigest);

    // The MD5 digest of a file's contents in lower-case hexadecimal, as md5 prints it; empty for a
    // folder or a file that cannot be read (such an item is not cached).
    static QString GetMD5ForFile(const QString& path);

    const QString& Folder() const { return mFolder; }
    // Digest (lower case) to the path of its signed copy inside Folder().
    const QMap<QString, QString>& Index() const { return mIndex; }

    // Whether a signed copy for the digest is at hand.
    bool Lookup(const QString& digest) const;
    // Replaces the item by the signed copy for the digest. The copy is written beside the item and
    // renamed over it, so on failure the item is still there (and is to be signed).
    Status Restore(const QString& digest, const QString& itemPath) const;
    // Keeps a copy of the item just signed under its file name, for the digest it had before signing.
    // Entries of an earlier file of that name are forgotten first; an empty digest stores nothing.
    // Only for a signing that succeeded: a stored copy is restored in later runs instead of signing.
    Status Store(const QString& digest, const QString& itemPath);
    // Writes the index to .cacheData (atomically).
    Status Save() const;

private:
    explicit SignedCopyCache(QString folder) : mFolder(std::move(folder)) {}
    void loadIndex();
    QString copyPathFor(const QString& itemPath) const;

    QString mFolder;
    QMap<QString, QString> mIndex;
};
