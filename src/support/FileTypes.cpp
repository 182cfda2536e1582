#include "support/FileTypes.h"

namespace {

struct Sets
{
    FileType any1{QStringLiteral("special/any"), QString(), QStringLiteral("????"), QStringLiteral("????")};
    FileType app{QStringLiteral("app"), QStringLiteral(".app"), QStringLiteral("appl"), QStringLiteral("????")};
    FileType plist{QStringLiteral("plist"), QStringLiteral(".plist,.xml"), QString(), QString()};
    FileType any11{QStringLiteral("special/any"), QString(), QStringLiteral("????"), QStringLiteral("????")};
};

const Sets& sets()
{
    static const Sets s;
    return s;
}

} // namespace

QStringList FileType::ExtensionList() const
{
    QStringList out;
    for (const QString& e : Extensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(e.trimmed());
    return out;
}

bool FileType::Accepts(const QString& path) const
{
    if (MatchesAny())
        return true;
    // Judged on the item's own name, so that a name made only of the extension (".plist") is
    // of the type whether or not a folder is given with it, as the name helpers split it.
    QString name = path;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString& ext : ExtensionList())
        if (name.endsWith(ext, Qt::CaseInsensitive))
            return true;
    return false;
}

QString FileType::DialogFilter() const
{
    if (MatchesAny())
        return QStringLiteral("All files (*)");
    QStringList patterns;
    for (const QString& ext : ExtensionList())
        patterns.append(QLatin1Char('*') + ext);
    return QStringLiteral("%1 (%2)").arg(Name, patterns.join(QLatin1Char(' ')));
}

namespace FileTypes {
void Build()
{
    (void)sets();
}
} // namespace FileTypes

namespace FileTypes1 {
const FileType& Any()
{
    return sets().any1;
}
const FileType& App()
{
    return sets().app;
}
const FileType& Plist()
{
    return sets().plist;
}
} // namespace FileTypes1

namespace FileTypes11 {
const FileType& Any()
{
    return sets().any11;
}
} // namespace FileTypes11
