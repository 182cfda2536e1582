/*
 * Writes three shell scripts into a bin folder and puts it first on PATH, so that processes the
 * test starts find them before the real tools. Test and scripts talk through files in one folder:
 * markers that choose a failure, the text to synthesize, and the call log, parsed back into calls.
 * The scripts look at the markers and the text on each run, so what is set after construction
 * holds for later calls.
 */
#include "common/PackagingTools.h"

#include "common/CallLog.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QByteArray quoted(const QString& path)
{
    // The test folders hold no single quote.
    return "'" + QFile::encodeName(path) + "'";
}

} // namespace

PackagingTools::PackagingTools(const QString& folder) : mFolder(folder)
{
    const QString bin = mFolder + QStringLiteral("/bin");
    QDir().mkpath(bin);
    // The call is logged before any failure marker is tested, so failing calls are recorded too.
    // The loop leaves the last argument in last, the output path for pkgbuild and productbuild.
    const QByteArray head = "dir=" + quoted(mFolder) + "\n" + CallLog::Append(LogPath(), {"\"${0##*/}\"", "\"$PWD\""}) +
                            "for last in \"$@\"; do :; done\n"
                            "fails() { [ -e \"$dir/fail-$1\" ]; }\n";
    // The redirection stands outside the parentheses, so a relative output path starts from the
    // caller's folder, not from the root. LC_ALL=C keeps the sorted order independent of the
    // locale.
    TestEnvironment::WriteScript(bin + QStringLiteral("/pkgbuild"),
                                 head + "if fails pkgbuild; then echo 'pkgbuild: cannot create package'; exit 1; fi\n"
                                        "(cd \"$2\" && find . | LC_ALL=C sort) > \"$last\"\n"
                                        "echo 'pkgbuild: Wrote package'\n");
    // Synthesizing exits before the hang, build and silent markers are tested, so those touch only
    // the build. With exec the sleep takes over the shell's process, so killing that process
    // leaves no sleep behind. $2 and $4 are read by position: --resources R --distribution D must
    // come first, in that order.
    TestEnvironment::WriteScript(
        bin + QStringLiteral("/productbuild"),
        head +
            "if [ \"$1\" = --synthesize ]; then\n"
            "  if fails synthesize; then echo 'productbuild: no such package'; exit 1; fi\n"
            "  cat \"$dir/synthesized.xml\" > \"$last\"; echo 'productbuild: Wrote distribution'; exit 0\n"
            "fi\n"
            // A build that fails or is stopped has written a part of its output.
            "if fails hang; then echo partial > \"$last\"; exec sleep " +
            QByteArray::number(SleepPastCeilingSeconds) +
            "; fi\n"
            "if fails build; then echo partial > \"$last\"; echo 'productbuild: signing identity not found'; exit 1; "
            "fi\n"
            "if fails silent; then exit 0; fi\n"
            "if [ \"$1\" = --component ]; then echo component > \"$last\"; else { cat \"$4\"; ls \"$2\"; } > "
            "\"$last\"; fi\n"
            "echo \"productbuild: Wrote product to $last\"\n");
    TestEnvironment::WriteScript(bin + QStringLiteral("/pkgutil"),
                                 head + "if fails check; then echo 'Status: no signature'; exit 1; fi\n"
                                        "echo 'Status: signed by a certificate trusted by the system'\n");
    SetSynthesized(DefaultDistribution());
    mOldPath = qgetenv("PATH");
    // The old path stays behind the new folder because the scripts themselves need find, sort,
    // cat, ls and sleep.
    qputenv("PATH", QFile::encodeName(bin) + ':' + mOldPath);
}

PackagingTools::~PackagingTools()
{
    // PATH belongs to the whole process, so objects whose lives overlap must go in reverse order
    // of creation.
    qputenv("PATH", mOldPath);
}

QByteArray PackagingTools::DefaultDistribution()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<installer-gui-script minSpecVersion=\"1\">\n"
           "    <pkg-ref id=\"com.example.Foo\"/>\n"
           "    <options customize=\"never\" require-scripts=\"false\" hostArchitectures=\"x86_64,arm64\"/>\n"
           "    <choices-outline>\n"
           "        <line choice=\"default\">\n"
           "            <line choice=\"com.example.Foo\"/>\n"
           "        </line>\n"
           "    </choices-outline>\n"
           "    <choice id=\"default\"/>\n"
           "    <pkg-ref id=\"com.example.Foo\" version=\"1.0\" onConclusion=\"none\">Foo.pkg</pkg-ref>\n"
           "</installer-gui-script>";
}

void PackagingTools::SetSynthesized(const QByteArray& xml) const
{
    TestEnvironment::WriteFile(mFolder + QStringLiteral("/synthesized.xml"), xml);
}

// No method removes the marker, so it applies to every later run; a name no script tests has no
// effect.
void PackagingTools::Fail(const QString& step) const
{
    TestEnvironment::WriteFile(mFolder + QStringLiteral("/fail-") + step, "x");
}

namespace {

QList<PackagingTools::Call> calls(const QList<QStringList>& records)
{
    QList<PackagingTools::Call> calls;
    // A copy, since fields are taken off its front: pkgbuild, /w, --root, R, P leaves three
    // arguments.
    for (QStringList fields : records) {
        if (fields.size() < 2) {
            ADD_FAILURE() << "malformed call record: " << fields.join(QLatin1Char('|')).toStdString();
            continue;
        }
        PackagingTools::Call call;
        call.Program = fields.takeFirst();
        call.Folder = fields.takeFirst();
        call.Arguments = fields;
        calls.append(call);
    }
    return calls;
}

} // namespace

QList<PackagingTools::Call> PackagingTools::Calls() const
{
    return calls(CallLog::Records(LogPath()));
}

QList<PackagingTools::Call> PackagingTools::CallsSoFar() const
{
    return calls(CallLog::Read(LogPath()).Records);
}

QString PackagingTools::LogPath() const
{
    return mFolder + QStringLiteral("/calls.log");
}

QStringList PackagingTools::Steps() const
{
    QStringList steps;
    // value(0) gives an empty string for a call without arguments, where at(0) would be out of
    // range.
    for (const Call& call : Calls())
        steps << (call.Arguments.value(0) == QStringLiteral("--synthesize") ? QStringLiteral("synthesize")
                                                                            : call.Program);
    return steps;
}

void PrintTo(const PackagingTools::Call& call, std::ostream* os)
{
    *os << call.Program.toStdString() << " in " << call.Folder.toStdString() << " ["
        << call.Arguments.join(QStringLiteral("|")).toStdString() << "]";
}
