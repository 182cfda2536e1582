#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A reference to a file or folder that the program must reach again later: the target application
// bundle, files copied into it, the installer's output folder. It keeps the item's bookmark so
// that a later run can find the item again and, when the program is sandboxed, reach it:
// StartAccess/StopAccess bracket each use of the file and cost nothing outside the sandbox.
//
// The item refers to an absolute path; an item made with no arguments refers to nothing (an empty
// path) and does not exist. The URL is the path the item reaches the file through: made from the
// path, or the path a bookmark resolved to; an item that refers to nothing has none.
//
// Copies made with the copy constructor or assignment are whole copies; the pointer constructor
// is the one that starts a new item from another with no stored bookmark.
class SSFolderitem
{
public:
    // Refers to nothing.
    SSFolderitem();

    // Takes the source's path and URL, but not its bookmark: SecurityScoped is true and nothing is
    // stored. A null source gives an item that refers to nothing.
    explicit SSFolderitem(const SSFolderitem* source);

    // The item the bookmark resolves to (see SetBookmark), resolving with the given security scope.
    explicit SSFolderitem(const QByteArray& bookmark, bool SecurityScoped = true);
    SSFolderitem(const char*, bool = true) = delete; // a path is a QString, bookmark bytes a QByteArray

    // The item at path (made absolute; empty refers to nothing). With SecurityScoped false the item
    // makes its bookmark at once and re-resolves itself from it, so that it holds a bookmark made
    // while the program was handed the file. The flag says only that: the SecurityScoped property
    // stays true either way.
    explicit SSFolderitem(const QString& path, bool SecurityScoped = true);

    SSFolderitem(const SSFolderitem& other);
    SSFolderitem& operator=(const SSFolderitem& other);
    SSFolderitem(SSFolderitem&& other) noexcept;
    SSFolderitem& operator=(SSFolderitem&& other) noexcept;
    virtual ~SSFolderitem();

    // Whether bookmarks of this item are made and resolved with security scope; counts only in
    // the sandbox.
    bool SecurityScoped = true;

    // The stored bookmark, made on the first read. Empty when it cannot be made: the reason is
    // shown to the user and a later read tries again. An item that refers to nothing has none.
    QByteArray Bookmark();
    // Stores the bytes and re-targets the item to what they resolve to. Bytes that do not resolve
    // leave the item referring to nothing, with the reason in the log; Bookmark() still gives back
    // exactly these bytes, so an unresolvable bookmark is saved again unchanged.
    void SetBookmark(const QByteArray& bytes);

    // Begins security-scoped access; true when the item may be used. Outside the sandbox, or for
    // an item that is not security-scoped, always true.
    virtual bool StartAccess();
    // Ends the access begun by this item's last successful StartAccess that asked the system for
    // it; does nothing when there is none.
    virtual void StopAccess();
    virtual bool isSandboxed() const;

    QString NativePath() const { return mPath; }
    QString Name() const;
    // The folder that holds the item; empty for the root and for an item that refers to nothing.
    QString Parent() const;
    bool Exists() const;
    bool IsDirectory() const;

    bool HasURL() const { return !mURL.isEmpty(); }
    // The path the item reaches the file through, or empty when it has no URL.
    QString URL() const { return mURL; }

private:
    void MakeURLFromPath();
    std::optional<SSFolderitem> FromBookmark(const QByteArray& bookmark) const;

    QString mPath;
    QString mURL;
    QByteArray mBookmark;
    // The URLs this item's successful StartAccess calls asked the system for, not yet stopped.
    QStringList mAccessedURLs;
};
