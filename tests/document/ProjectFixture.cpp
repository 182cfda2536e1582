/*
 * Builds throwaway application bundles on disk and drives project windows over them for the tests.
 * Property-list values are assembled in memory, serialised as XML or binary, and written into a
 * bundle laid out under a given folder. The window fixture puts its bundles in a temporary
 * directory of its own and records the windows it opens through guarded pointers. Teardown relies
 * on those guards: it closes what is still open, waits for the deletions, and only then drops the
 * prompter.
 */
#include "document/ProjectFixture.h"

#include "app/widgets/App.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "document/widgets/MainWindow.h"
#include "platform/AppFolders.h"
#include "support/PlistIO.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <plist/plist.h>

namespace ProjectFixture {

PlistValue Dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::dictionary();
    // Entries are inserted in list order under Latin-1 keys, while Str takes its text as UTF-8.
    for (const auto& [key, value] : entries)
        d.insert(QString::fromLatin1(key), value);
    return d;
}

PlistValue Str(const char* utf8)
{
    return PlistValue::string(QString::fromUtf8(utf8));
}

PlistValue InfoPlist(const QString& identifier)
{
    // The mix of kinds is deliberate, so that code sorting entries by kind meets strings,
    // booleans, an integer, arrays, a dictionary and a date. The date is fixed and in UTC, which
    // keeps the output the same on each run and in any time zone.
    PlistValue info = Dict({
        {"CFBundleExecutable", Str("Foo")},
        {"CFBundleName", Str("Foo")},
        {"CFBundleVersion", Str("1.2.3")},
        {"LSRequiresNativeExecution", PlistValue::boolean(true)},
        {"NSHighResolutionCapable", PlistValue::boolean(false)},
        {"BuildNumber", PlistValue::integer(42)},
        {"CFBundleDocumentTypes",
         PlistValue::array({Dict({{"CFBundleTypeName", Str("Foo Document")},
                                  {"CFBundleTypeIconFile", Str("Doc.ICNS")},
                                  {"LSItemContentTypes", PlistValue::array({Str("com.example.foo.doc")})}})})},
        {"UTExportedTypeDeclarations",
         PlistValue::array({Dict({{"UTTypeIdentifier", Str("com.example.foo.doc")},
                                  {"UTTypeConformsTo", PlistValue::array({Str("public.data")})}})})},
        {"UTImportedTypeDeclarations", PlistValue::array({Dict({{"UTTypeIdentifier", Str("org.other.bar")}})})},
        {"NSAppTransportSecurity", Dict({{"NSAllowsArbitraryLoads", PlistValue::boolean(true)}})},
        {"BuildDate", PlistValue::date(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC))},
    });
    // The test is for null, not empty: an empty but non-null identifier still stores the key, with
    // an empty string.
    if (!identifier.isNull())
        info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(identifier));
    return info;
}

QByteArray BinaryPlist(const PlistValue& value)
{
    // Goes through XML because libplist can parse that into its own tree, which it then writes out
    // as binary.
    const QByteArray xml = PlistIO::WriteXml(value);
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // This constructor copies the bytes, so the buffer from libplist can be freed before
    // returning.
    QByteArray out(bytes, qsizetype(length));
    free(bytes);
    plist_free(root);
    return out;
}

QString MakeBundleWithInfoBytes(const QString& folder, const QString& name, const QByteArray& infoBytes)
{
    const QString bundle = QDir(folder).filePath(name);
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    // Creating the innermost folder also creates Contents/Resources above it. The folder carries
    // an icon extension, so a search by name alone would take it for an icon file.
    QDir().mkpath(resources + QStringLiteral("/Nested.icns"));
    // Icon families without pictures: every size missing.
    const QByteArray emptyFamily("icns\0\0\0\x08", 8);
    // The length of 8 given above is needed because the literal holds zero bytes, at which a
    // length-less constructor would stop.
    TestEnvironment::WriteFile(resources + QStringLiteral("/AppIcon.icns"), emptyFamily);
    TestEnvironment::WriteFile(resources + QStringLiteral("/Doc.ICNS"), emptyFamily);
    TestEnvironment::WriteFile(resources + QStringLiteral("/Picture.png"), "\x89PNG");
    if (!infoBytes.isNull())
        TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Info.plist"), infoBytes);
    return bundle;
}

QString MakeBundle(const QString& folder, const QString& name, const PlistValue& infoPlist, bool binary)
{
    return MakeBundleWithInfoBytes(folder, name, binary ? BinaryPlist(infoPlist) : PlistIO::WriteXml(infoPlist));
}

PlistValue ReadPlist(const QString& path)
{
    const Result<PlistValue> read = PlistIO::ReadPlistFile(path);
    // A failed read gives a default-constructed value, so a test sees a mismatch instead of an
    // error.
    return read ? *read : PlistValue();
}

QStringList Entries(const QString& folder)
{
    // Hidden and system entries are listed too, so leftover dot files show up in comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace ProjectFixture

void ProjectWindowTest::SetUp()
{
    App* app = TheApp();
    ASSERT_NE(app, nullptr);
    // The application object outlives a single test, so it is opened once and later tests skip
    // this. The path is set first so that opening already sees it.
    if (!app->IsOpened()) {
        App::SyslogPath = QStringLiteral("/nonexistent/asl/");
        app->Event_Open();
    }
    // Cleared before each test, so no project saved by an earlier one is found.
    QDir(AppDataFolder()).removeRecursively();
    apps = std::make_unique<QTemporaryDir>();
    prompter = std::make_unique<ScriptedPrompter>();
}

void ProjectWindowTest::TearDown()
{
    // If SetUp stopped at its assertion, this list is empty and the null prompter is never
    // touched.
    for (const QPointer<MainWindow>& window : std::as_const(opened))
        if (window && !window->IsClosed()) {
            // What the test changed goes unsaved.
            prompter->AnswerNext(1);
            window->close();
        }
    // Waiting runs the event loop, which deferred deletion needs. The prompter is reset only
    // afterwards, so it is still there while windows go away.
    for (const QPointer<MainWindow>& window : std::as_const(opened))
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, HangCeilingMs));
    opened.clear();
    prompter.reset();
}

QString ProjectWindowTest::AppDataFolder() const
{
    return AppFolders::AppDataFolder();
}

QString ProjectWindowTest::Bundle(const QString& name, const QString& identifier, bool binary)
{
    return ProjectFixture::MakeBundle(apps->path(), name, ProjectFixture::InfoPlist(identifier), binary);
}

MainWindow* ProjectWindowTest::Open(const QString& path)
{
    MainWindow* window = TheApp()->MakeNewDoc(path, false);
    // A null result is passed on to the test but not recorded.
    if (window)
        opened.append(window);
    return window;
}

void ProjectWindowTest::CloseAndWait(MainWindow* window)
{
    // The raw pointer would dangle once the window is deleted; the guard turns null instead, and
    // that is what the wait below watches for.
    QPointer<MainWindow> guard(window);
    ASSERT_TRUE(guard);
    guard->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, HangCeilingMs));
}
