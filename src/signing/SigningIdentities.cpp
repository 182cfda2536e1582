/*
 * Supplies the program name and arguments of an identity query and turns the text it prints into
 * the names for one pop-up type; running the tool is left to the caller.
 */
#include "signing/SigningIdentities.h"

namespace SigningIdentities {

QString SecurityProgram()
{
    return QStringLiteral("security");
}

QStringList FindIdentityArguments()
{
    return {QStringLiteral("find-identity"), QStringLiteral("-p"), QStringLiteral("macappstore"), QStringLiteral("-v")};
}

QStringList ParseIdentities(const QString& output, int type)
{
    const QString filter = type == 0 ? QStringLiteral("Installer") : QStringLiteral("Application");
    QStringList names;
    for (const QStringView line : QStringView(output).split(QChar(10))) {
        if (!line.contains(filter, Qt::CaseSensitive))
            continue;
        const qsizetype open = line.indexOf(QChar(34));
        const qsizetype close = open < 0 ? -1 : line.indexOf(QChar(34), open + 1);
        // No quote (-1 and -1), a lone quote (close is -1) and an empty pair (close is open + 1)
        // all stop here; quotes at 5 and 9 give the 3 characters from 6.
        if (close <= open + 1)
            continue;
        // The tool lists each identity in its matching and again in its valid section.
        const QString name = line.mid(open + 1, close - open - 1).toString();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace SigningIdentities
