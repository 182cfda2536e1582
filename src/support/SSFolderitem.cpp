#include "support/SSFolderitem.h"

#include "platform/Prompter.h"
#include "platform/Sandbox.h"
#include "support/Bookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

SSFolderitem::SSFolderitem() = default;

SSFolderitem::SSFolderitem(const SSFolderitem* source)
{
    if (source) {
        mPath = source->mPath;
        mURL = source->mURL;
    }
}

SSFolderitem::SSFolderitem(const QByteArray& bookmark, bool SecurityScoped) : SecurityScoped(SecurityScoped)
{
    SetBookmark(bookmark);
}

SSFolderitem::SSFolderitem(const QString& path, bool SecurityScoped) : mPath(absolutePath(path))
{
    MakeURLFromPath();
    // The flag asks for a bookmark made now, while the program holds the file; it does not set the
    // property of the same name.
    if (!SecurityScoped)
        SetBookmark(Bookmark());
}

// Access begun by one item is ended by that item: a copy starts with none of its own.
SSFolderitem::SSFolderitem(const SSFolderitem& other)
    : SecurityScoped(other.SecurityScoped), mPath(other.mPath), mURL(other.mURL), mBookmark(other.mBookmark)
{}

SSFolderitem& SSFolderitem::operator=(const SSFolderitem& other)
{
    if (this != &other) {
        SecurityScoped = other.SecurityScoped;
        mPath = other.mPath;
        mURL = other.mURL;
        mBookmark = other.mBookmark;
    }
    return *this;
}

SSFolderitem::SSFolderitem(SSFolderitem&& other) noexcept = default;
SSFolderitem& SSFolderitem::operator=(SSFolderitem&& other) noexcept = default;
SSFolderitem::~SSFolderitem() = default;

void SSFolderitem::MakeURLFromPath()
{
    if (mURL.isEmpty())
        mURL = mPath;
}

QByteArray SSFolderitem::Bookmark()
{
    // Made once: an item that moved since keeps the bookmark it had.
    if (!mBookmark.isEmpty())
        return mBookmark;
    MakeURLFromPath();
    // Nothing to bookmark; not a fault the user could act on.
    if (!HasURL())
        return {};
    const bool scoped = SecurityScoped && isSandboxed();
    QString error;
    const QByteArray bookmark = CreateBookmark(mURL, scoped, &error);
    if (!error.isEmpty())
        Prompter::Current().ShowMessage(error);
    mBookmark = bookmark;
    return mBookmark;
}

std::optional<SSFolderitem> SSFolderitem::FromBookmark(const QByteArray& bookmark) const
{
    const bool scoped = SecurityScoped && isSandboxed();
    const Result<ResolvedBookmark> resolved = ResolveBookmark(bookmark, scoped);
    if (!resolved) {
        qWarning().noquote() << "Could not resolve a bookmark:" << resolved.error();
        return std::nullopt;
    }
    // A stale bookmark that still resolves is used as it is.
    SSFolderitem item(resolved->path, true);
    item.mURL = resolved->path;
    return item;
}

void SSFolderitem::SetBookmark(const QByteArray& bytes)
{
    mURL.clear();
    const std::optional<SSFolderitem> resolved = FromBookmark(bytes);
    mPath = resolved ? resolved->mPath : QString();
    mURL = resolved ? resolved->mURL : QString();
    mBookmark = bytes;
}

bool SSFolderitem::StartAccess()
{
    if (!SecurityScoped || !isSandboxed())
        return true;
    if (!HasURL())
        return false;
    if (!Sandbox::StartAccessingSecurityScopedResource(mURL))
        return false;
    mAccessedURLs.append(mURL);
    return true;
}

void SSFolderitem::StopAccess()
{
    // Only what this item started is stopped, on the URL it was started on, even if the item has
    // been re-targeted since; a stop without a matching start would end access someone else holds.
    if (mAccessedURLs.isEmpty())
        return;
    Sandbox::StopAccessingSecurityScopedResource(mAccessedURLs.takeLast());
}

bool SSFolderitem::isSandboxed() const
{
    return Sandbox::IsSandboxed();
}

QString SSFolderitem::Name() const
{
    return QFileInfo(mPath).fileName();
}

QString SSFolderitem::Parent() const
{
    if (mPath.isEmpty() || mPath == QLatin1String("/"))
        return {};
    return QFileInfo(mPath).absolutePath();
}

bool SSFolderitem::Exists() const
{
    return !mPath.isEmpty() && QFileInfo::exists(mPath);
}

bool SSFolderitem::IsDirectory() const
{
    return !mPath.isEmpty() && QFileInfo(mPath).isDir();
}
