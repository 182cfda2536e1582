/*
 * Turns names and paths into the argument lists of productbuild, pkgbuild and pkgutil, and works
 * out where the installer file goes. The functions share no state, run no tool and leave the disk
 * alone; a caller passes the returned request on to be run. OutputFile is the one function that
 * can refuse its input, so its result has to be checked before the path is used.
 */
#include "packaging/PackagingCommands.h"

#include <QDir>

namespace PackagingCommands {

namespace {

ToolRequest request(const QString& program, const QStringList& arguments)
{
    ToolRequest r;
    r.Program = program;
    r.Arguments = arguments;
    return r;
}

} // namespace

Result<QString> OutputFile(const QString& destinationFolder, const QString& destName, const QString& windowTitle)
{
    // With an empty destName the title "Demo" gives "Demo.pkg"; a given destName is used as it
    // stands, with no extension added. Both go through the check below, as a title can hold a
    // slash too.
    const QString name = destName.isEmpty() ? windowTitle + QStringLiteral(".pkg") : destName;
    if (name.contains(QLatin1Char('/')) || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QChar(0)))
        return Result<QString>::failure(QStringLiteral("“%1” is not a file name in the destination folder.").arg(name));
    return QDir(destinationFolder).filePath(name);
}

ToolRequest AppStoreCommand(const QString& bundlePath, const QString& identity, const QString& output)
{
    return request(QStringLiteral("productbuild"),
                   {QStringLiteral("--component"), bundlePath, QStringLiteral("/Applications"),
                    QStringLiteral("--sign"), identity, output});
}

ToolRequest ComponentCommand(const QString& root, const QString& installLocation, const QString& package)
{
    return request(QStringLiteral("pkgbuild"),
                   {QStringLiteral("--root"), root, QStringLiteral("--install-location"), installLocation, package});
}

ToolRequest SynthesizeCommand(const QString& package, const QString& distribution)
{
    return request(QStringLiteral("productbuild"),
                   {QStringLiteral("--synthesize"), QStringLiteral("--package"), package, distribution});
}

ToolRequest BuildCommand(const QString& workingFolder, const QString& resources, const QString& distribution,
                         const QString& identity, const QString& output)
{
    ToolRequest build = request(QStringLiteral("productbuild"), {QStringLiteral("--resources"), resources,
                                                                 QStringLiteral("--distribution"), distribution});
    // Without an identity the option is left out altogether, since "--sign" takes the next
    // argument as its value. The output path has to stay the last argument, so it is added after
    // this.
    if (!identity.isEmpty())
        build.Arguments << QStringLiteral("--sign") << identity;
    build.Arguments << output;
    build.WorkingDirectory = workingFolder;
    return build;
}

ToolRequest SignatureCheckCommand(const QString& installer)
{
    return request(QStringLiteral("pkgutil"), {QStringLiteral("--check-signature"), installer});
}

} // namespace PackagingCommands
