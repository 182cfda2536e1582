/*
 * Derives the name to watch from a bundle or package path and builds the syslog argument list
 * around it; running the tool is left to the caller.
 */
#include "activity/SyslogQuery.h"

#include "support/GeneralMethods.h"

namespace SyslogQuery {

QString Program()
{
    return QStringLiteral("syslog");
}

QString WatchedName(const QString& bundlePath, const QString& packagePath)
{
    if (!bundlePath.isEmpty())
        return GeneralMethods::NameWithoutExtension(bundlePath);
    if (packagePath.isEmpty())
        return {};
    // A name without a dot splits into one part, so it is returned whole.
    const QStringList parts = GeneralMethods::NameWithoutExtension(packagePath).split(QLatin1Char('.'));
    return parts.isEmpty() ? QString() : parts.last();
}

QStringList Arguments(const QString& name)
{
    QStringList arguments = {QStringLiteral("-w"),       QStringLiteral("-F"),
                             QStringLiteral("std"),      QStringLiteral("-k"),
                             QStringLiteral("Facility"), QStringLiteral("com.apple.console"),
                             QStringLiteral("-k"),       QStringLiteral("RefProc"),
                             QStringLiteral("Req"),      name};
    // The -o leads each group because the first query already stands in the list: ten arguments,
    // then five for each key, twenty in all.
    for (const char* key : {"Message", "Sender"})
        arguments << QStringLiteral("-o") << QStringLiteral("-k") << QString::fromLatin1(key) << QStringLiteral("Req")
                  << name;
    return arguments;
}

} // namespace SyslogQuery
