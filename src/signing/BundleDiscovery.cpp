/*
 * Finds the parts of an application bundle on disk and lists them so that an application comes
 * after what was found inside it. SearchBundle first collects the nested applications, then goes
 * through each one's Frameworks and PlugIns folders, and ends with the bundle itself. A folder
 * that cannot be read fails the whole search rather than giving a shorter list. The exclusion
 * functions work on path text alone, without touching the disk: they turn items into keys relative
 * to the bundle and drop those that a list names.
 */
#include "signing/BundleDiscovery.h"

#include "signing/BundleUpdateTexts.h"
#include "signing/FolderWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;
using FolderWalk::Entry;

namespace {

// The suffix of the whole path is that of its name: walked paths never end in "/".
bool hasSuffix(const fs::path& path, std::string_view suffix)
{
    return std::string_view(path.native()).ends_with(suffix);
}

bool isApplication(const Entry& e)
{
    return e.Type == fs::file_type::directory && hasSuffix(e.Path, ".app");
}

// Collects every folder named *.app under folder, each after the applications it contains.
Status findApplications(const fs::path& folder, std::vector<fs::path>& apps)
{
    auto children = FolderWalk::Children(folder);
    if (!children)
        return Status::failure(children.error());
    for (const Entry& e : *children) {
        if (e.Type != fs::file_type::directory)
            continue;
        // Recursing before the push puts inner applications first: Contents/A.app/Contents/B.app
        // gives B.app, then A.app. Plain folders are searched too, so an application deep inside a
        // framework is found.
        if (Status s = findApplications(e.Path, apps); !s)
            return s;
        if (isApplication(e))
            apps.push_back(e.Path);
    }
    return {};
}

struct FrameworksFound
{
    std::vector<fs::path> Libraries;  // in walk order
    std::vector<fs::path> Frameworks; // each after the frameworks inside it
};

// One walk of an application's Frameworks folder gives both its libraries and its frameworks. Nested
// applications are left to their own steps.
Status findInFrameworks(const fs::path& folder, FrameworksFound& found)
{
    auto children = FolderWalk::Children(folder);
    if (!children)
        return Status::failure(children.error());
    for (const Entry& e : *children) {
        if (e.Type == fs::file_type::regular && hasSuffix(e.Path, ".dylib")) {
            found.Libraries.push_back(e.Path);
        } else if (e.Type == fs::file_type::directory && !isApplication(e)) {
            // Frameworks are entered as well, so a library inside one lands in Libraries, and a
            // framework inside another is listed before it.
            if (Status s = findInFrameworks(e.Path, found); !s)
                return s;
            if (hasSuffix(e.Path, ".framework"))
                found.Frameworks.push_back(e.Path);
        }
    }
    return {};
}

// Regular files with any execute bit set.
Status findPlugIns(const fs::path& folder, std::vector<fs::path>& plugIns)
{
    auto children = FolderWalk::Children(folder);
    if (!children)
        return Status::failure(children.error());
    for (const Entry& e : *children) {
        if (e.Type == fs::file_type::regular) {
            struct stat st;
            // One bit is enough: mode 0744 is taken, 0644 is not. A file whose mode cannot be read
            // is left out without failing the search.
            if (::lstat(e.Path.c_str(), &st) == 0 && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
                plugIns.push_back(e.Path);
        } else if (e.Type == fs::file_type::directory && !isApplication(e)) {
            if (Status s = findPlugIns(e.Path, plugIns); !s)
                return s;
        }
    }
    return {};
}

// The version folder that <framework>/Versions/Current leads to, when that is a folder directly
// inside the framework's own Versions folder (and so inside the bundle); else the framework itself.
QString frameworkVersionItem(const fs::path& framework)
{
    const QString frameworkPath = FolderWalk::ToQString(framework);
    const fs::path versions = framework / "Versions";
    std::error_code ec;
    const fs::path realFramework = fs::canonical(framework, ec);
    // Each later step runs only while ec is clear, because a successful call would wipe an earlier
    // error.
    const fs::path realVersions = ec ? fs::path() : fs::canonical(versions, ec);
    const fs::path realCurrent = ec ? fs::path() : fs::canonical(versions / "Current", ec);
    // With Current leading to A the result is X.framework/Versions/A/. If Versions is itself a
    // link, or Current leads to a folder elsewhere, a comparison fails and the result is
    // X.framework/.
    if (!ec && realVersions == realFramework / "Versions" && realCurrent.parent_path() == realVersions &&
        fs::is_directory(realCurrent, ec) && !ec)
        return frameworkPath + QStringLiteral("/Versions/") + FolderWalk::ToQString(realCurrent.filename()) +
               QLatin1Char('/');
    return frameworkPath + QLatin1Char('/');
}

void append(QStringList& items, const std::vector<fs::path>& paths)
{
    for (const fs::path& p : paths)
        items.append(FolderWalk::ToQString(p));
}

// A step folder that is missing (or is a link) adds nothing; one that cannot be read fails the scan.
bool isStepFolder(const fs::path& folder)
{
    return FolderWalk::TypeOf(folder) == fs::file_type::directory;
}

} // namespace

namespace BundleDiscovery {

Result<QStringList> SearchBundle(const QString& bundlePath)
{
    using R = Result<QStringList>;
    if (bundlePath.isEmpty())
        return R::failure(QStringLiteral("No application bundle is set."));
    // The items are built from this absolute path without a trailing “/”, so they share one
    // beginning.
    const QString bundle = QDir::cleanPath(QFileInfo(bundlePath).absoluteFilePath());
    const fs::path root = FolderWalk::ToPath(bundle);
    std::error_code ec;
    // This check follows links, so the bundle itself may be reached through one; Contents below
    // may not.
    if (!fs::is_directory(root, ec))
        return R::failure(QStringLiteral("The application bundle “%1” does not exist.").arg(bundle));
    const fs::path contents = root / "Contents";
    const fs::file_type contentsType = FolderWalk::TypeOf(contents);
    if (contentsType == fs::file_type::symlink)
        return R::failure(BundleUpdateTexts::LinkedContentsReason(FolderWalk::ToQString(contents)));
    if (contentsType != fs::file_type::directory)
        return R::failure(QStringLiteral("The application bundle “%1” has no Contents folder.").arg(bundle));

    std::vector<fs::path> apps;
    if (Status s = findApplications(contents, apps); !s)
        return R::failure(s.error());
    // The walk starts inside Contents and does not add the bundle itself. It goes last, after the
    // applications it holds, whatever its name ends in.
    apps.push_back(root);

    QStringList items;
    for (const fs::path& app : apps) {
        FrameworksFound found;
        if (const fs::path frameworks = app / "Contents" / "Frameworks"; isStepFolder(frameworks)) {
            if (Status s = findInFrameworks(frameworks, found); !s)
                return R::failure(s.error());
        }
        // Libraries go ahead of frameworks, since some of them may lie inside those frameworks.
        append(items, found.Libraries);
        for (const fs::path& framework : found.Frameworks)
            items.append(frameworkVersionItem(framework));

        std::vector<fs::path> plugIns;
        if (const fs::path folder = app / "Contents" / "PlugIns"; isStepFolder(folder)) {
            if (Status s = findPlugIns(folder, plugIns); !s)
                return R::failure(s.error());
        }
        append(items, plugIns);
        items.append(FolderWalk::ToQString(app));
    }
    return items;
}

QString ScanFailedLine()
{
    return QStringLiteral("Error occured scanning Bundle.");
}

QString ItemName(const QString& itemPath)
{
    QString p = itemPath;
    // Framework items end in “/”, which would otherwise leave an empty name:
    // “F.framework/Versions/A/” gives “A”. The size test stops at a lone “/”, whose name is empty.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExclusionKey(const QString& bundlePath, const QString& itemPath)
{
    QString bundle = bundlePath;
    while (bundle.size() > 1 && bundle.endsWith(QLatin1Char('/')))
        bundle.chop(1);
    // A relative path is taken to be a key already, so making a key of a key changes nothing.
    if (bundle.isEmpty() || !QDir::isAbsolutePath(itemPath))
        return itemPath;
    if (itemPath == bundle || itemPath == bundle + QLatin1Char('/'))
        return QStringLiteral(".");
    // The added “/” keeps “/Apps/X.app2/f” from counting as inside “/Apps/X.app”, while
    // “/Apps/X.app/Contents/f” becomes “Contents/f”.
    if (itemPath.startsWith(bundle + QLatin1Char('/')))
        return itemPath.mid(bundle.size() + 1);
    return itemPath;
}

QStringList ExclusionKeys(const QString& bundlePath, const QStringList& exclusionList)
{
    QStringList keys;
    keys.reserve(exclusionList.size());
    for (const QString& entry : exclusionList)
        keys.append(ExclusionKey(bundlePath, entry));
    return keys;
}

bool IsExcluded(const QString& bundlePath, const QString& itemPath, const std::optional<QStringList>& exclusionList)
{
    if (!exclusionList || exclusionList->isEmpty())
        return false;
    // Entries may be keys or full paths. The match is exact, so naming a folder does not exclude
    // the items inside it, and a framework's entry needs its final “/”.
    return exclusionList->contains(ExclusionKey(bundlePath, itemPath)) || exclusionList->contains(itemPath);
}

QStringList WithoutExcluded(const QString& bundlePath, const QStringList& items,
                            const std::optional<QStringList>& exclusionList)
{
    if (!exclusionList || exclusionList->isEmpty())
        return items;
    QStringList kept;
    kept.reserve(items.size());
    for (const QString& item : items) {
        // The kept items stay in their order, so inner parts still come before what holds them.
        if (!IsExcluded(bundlePath, item, exclusionList))
            kept.append(item);
    }
    return kept;
}

} // namespace BundleDiscovery
