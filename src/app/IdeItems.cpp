#include "app/IdeItems.h"

#include "app/IdeClipboardContainer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace IdeItems {

namespace {

constexpr qsizetype ScriptItemSize = 4096;

// The script's first lines: the path of the application just built, made safe for the
// AppleScript string it goes into (backslash and double quote escaped, then quoted) and for the
// shell's single quotes around each AppleScript line (every apostrophe closed, escaped and
// reopened). A folder or application name can hold any of these characters.
const QStringList ScriptHead = {
    QStringLiteral("dim scmd As String"),
    QStringLiteral(R"(dim appPath As String = replaceall(CurrentBuildLocation,"\","")+"/"+CurrentBuildAppName+".app")"),
    QStringLiteral(R"(appPath = """"+replaceall(replaceall(appPath,"\","\\"),"""","\""")+"""")"),
    QStringLiteral(R"(appPath = replaceall(appPath,"'","'\''"))"),
    QStringLiteral(R"(scmd="osascript -e 'tell application ""Kestrel""' ")"),
    QStringLiteral(R"(scmd=scmd+"  -e 'activate'")"),
    QStringLiteral(R"(scmd=scmd+"  -e 'Populate App Bundle posix file "+appPath+"'")"),
};

const QStringList ScriptTail = {
    QStringLiteral(R"(scmd=scmd+"  -e 'end tell'")"),
    QStringLiteral("call doshellcommand(scmd,-1)"),
};

QString scriptText(const QStringList& middle)
{
    QString text;
    for (const QStringList& part : {ScriptHead, middle, ScriptTail})
        for (const QString& line : part)
            text += line + QLatin1Char('\r');
    return text;
}

QByteArray scriptItem(quint32 itemId, const QString& name, quint32 cont, quint32 stepAfter, const QString& text)
{
    IdeClipboardContainer item("BSsc", itemId);
    item.Strn("Name", name);
    item.Int("Cont", cont);
    item.Strn("pasw", QString());
    item.Int("StpA", stepAfter);
    item.Strn("SCtx", text);
    QByteArray bytes = item.Bytes();
    bytes.append(ScriptItemSize - bytes.size(), '\0');
    return bytes;
}

} // namespace

QString MimeType()
{
    return QStringLiteral("com.realsoftware.realbasic.class");
}

QString BuildScriptText()
{
    return scriptText({
        QStringLiteral(R"(scmd=scmd+"  -e 'Sign posix file "+appPath+"'")"),
        QStringLiteral(R"(scmd=scmd+"  -e 'Make Installer posix file "+appPath+"'")"),
    });
}

QString DebugBuildScriptText()
{
    return scriptText({
        QStringLiteral(R"(scmd=scmd+"  -e 'Debug Sign posix file "+appPath+"'")"),
    });
}

QByteArray BuildScript()
{
    return scriptItem(893216010, QStringLiteral("Kestrel_Build_Script"), 978894319, 2, BuildScriptText());
}

QByteArray DebugBuildScript()
{
    return scriptItem(1683230951, QStringLiteral("Kestrel_Debug_Script"), 880192281, 1, DebugBuildScriptText());
}

void PutOnClipboard(const QByteArray& item)
{
    auto* data = new QMimeData;
    data->setData(MimeType(), item);
    // setMimeData replaces whatever the clipboard held and takes the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace IdeItems
