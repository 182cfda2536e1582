#include "document/ProjectPaths.h"

#include "support/GeneralMethods.h"
#include "support/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace ProjectPaths {

namespace {

// Longest file name most file systems accept, in bytes.
constexpr qsizetype MaxFileNameBytes = 255;

constexpr QLatin1String BuildFolderPrefix{".kestrel-build-"};

bool mustEscape(char32_t c, bool first)
{
    return c == U'/' || c == U'\\' || c == U'%' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || (first && c == U'.');
}

QString escaped(char32_t c)
{
    const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
    QString out;
    for (const char b : bytes)
        out += QStringLiteral("%%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace

QString SafeFileName(const QString& projectName)
{
    if (projectName.isEmpty())
        return QStringLiteral("%");
    const QString suffix = QLatin1Char('.') + PackageExtension;
    QStringList pieces;
    qsizetype bytes = 0;
    const QList<uint> codePoints = projectName.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        const QString piece = mustEscape(c, i == 0) ? escaped(c) : QString::fromUcs4(&c, 1);
        pieces.append(piece);
        bytes += piece.toUtf8().size();
    }
    if (bytes + suffix.size() <= MaxFileNameBytes)
        return pieces.join(QString());

    // Cut at a whole piece, leaving room for "-" and the digest, which keeps long names apart.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(projectName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const qsizetype room = MaxFileNameBytes - suffix.size() - 1 - digest.size();
    QString cut;
    qsizetype used = 0;
    for (const QString& piece : pieces) {
        const qsizetype size = piece.toUtf8().size();
        if (used + size > room)
            break;
        cut += piece;
        used += size;
    }
    return cut + QLatin1Char('-') + digest;
}

QString PackagePath(const QString& folder, const QString& projectName)
{
    return QDir(folder).filePath(SafeFileName(projectName) + QLatin1Char('.') + PackageExtension);
}

QString ProjectNameFromBundleName(const QString& bundlePath)
{
    QString name = GeneralMethods::NameWithoutExtension(bundlePath);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

bool IsInsideFolder(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return false;
    // The item's own name is not resolved: what counts is where its entry lives. The folders
    // above it are resolved as far as they exist; the rest must be plain names.
    const QFileInfo item(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QStringList names{item.fileName()};
    QString existing = item.absolutePath();
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        names.prepend(info.fileName());
        existing = info.absolutePath();
    }
    for (const QString& name : names)
        if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
            return false;
    const QString resolved = QFileInfo(existing).canonicalFilePath() + QLatin1Char('/') + names.join(QLatin1Char('/'));
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return resolved.startsWith(prefix);
}

bool IsApplicationBundle(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() &&
           GeneralMethods::nameExtension(path).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}

bool HasPackageExtension(const QString& path)
{
    return GeneralMethods::nameExtension(path).compare(PackageExtension, Qt::CaseInsensitive) == 0;
}

QString BuildFolderTemplate(const QString& folder)
{
    return QDir(folder).filePath(BuildFolderPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

int RemoveStaleBuildFolders(const QString& folder)
{
    // The process id in the name is what tells a stale folder: a build may take as long as its
    // icons and disk make it, so no age would tell a live one of another running program from
    // one left by a killed program. A reused id keeps a stale folder until a later start.
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(BuildFolderPrefix) + QStringLiteral("([0-9]{1,10})-[A-Za-z0-9]{6}")));
    const QDir dir(folder);
    int removed = 0;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == ::getpid() || TemporaryFiles::ProcessRuns(pid))
            continue;
        // Only a real folder of ours: a link in its place leads elsewhere.
        struct stat info = {};
        const QString path = dir.filePath(entry);
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace ProjectPaths
