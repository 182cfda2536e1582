#include "app/ProgramBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString& contentsOverride()
{
    static QString path;
    return path;
}

// Reads one string key of Contents/Info.plist. The program's own Info.plist is written by our
// build, so a plain scan is enough here and keeps start-up free of the plist reader.
QString infoString(const QString& key)
{
    QFile f(ProgramBundle::ContentsFolder() + QStringLiteral("/Info.plist"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression re(
        QStringLiteral("<key>%1</key>\\s*<string>([^<]*)</string>").arg(QRegularExpression::escape(key)));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

namespace ProgramBundle {

QString ContentsFolder()
{
    if (!contentsOverride().isEmpty())
        return contentsOverride();
    QDir dir(QCoreApplication::applicationDirPath()); // .../Contents/MacOS
    dir.cdUp();
    return dir.absolutePath();
}

QString ResourcesFolder()
{
    return ContentsFolder() + QStringLiteral("/Resources");
}

QString HelpersFolder()
{
    return ContentsFolder() + QStringLiteral("/Helpers");
}

QString BundleIdentifier()
{
    const QString id = infoString(QStringLiteral("CFBundleIdentifier"));
    return id.isEmpty() ? QStringLiteral(KESTREL_BUNDLE_IDENTIFIER) : id;
}

QString ShortVersion()
{
    const QString v = infoString(QStringLiteral("CFBundleShortVersionString"));
    return v.isEmpty() ? QStringLiteral(KESTREL_VERSION) : v;
}

void SetContentsFolderForTesting(const QString& path)
{
    contentsOverride() = path;
}

} // namespace ProgramBundle
