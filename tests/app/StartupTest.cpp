/*
 * Checks the per-program data folders, the picture loader and the order in which an open event and
 * a document request take effect. The tests work on state shared by the whole process: the bundle
 * contents folder, the loaded pictures and the application object. The picture tests therefore
 * reset the loader first, and the one that redirects the folder points it back before it ends.
 */
#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "common/TestEnvironment.h"
#include "platform/AppFolders.h"
#include "platform/ProgramBundle.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(AppFolders, CreatesEachLevelOnDemandUnderTheExecutableName)
{
    const QString program = AppFolders::ApplicationDataHome() + QLatin1Char('/') +
                            QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1);
    // A folder left by an earlier run would break the check that Caches does not exist yet.
    QDir(program).removeRecursively();

    const QString docs = AppFolders::AppDataFolder();
    EXPECT_EQ(docs, program + QStringLiteral("/Documents"));
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_FALSE(QFileInfo(program + QStringLiteral("/Caches")).exists());

    const QString caches = AppFolders::CacheFolder();
    EXPECT_EQ(caches, program + QStringLiteral("/Caches"));
    EXPECT_TRUE(QFileInfo(caches).isDir());
    EXPECT_EQ(AppFolders::AppDataFolder(), docs);
}

TEST(Pictures, MissingFileIsRetriedUntilReadable)
{
    QTemporaryDir contents;
    ProgramBundle::SetContentsFolderForTesting(contents.path());
    Pictures::ResetForTesting();
    // A failed load must not be remembered, or the call after the picture is saved would still
    // give null.
    EXPECT_TRUE(Pictures::pkg().isNull());
    QDir().mkpath(contents.path() + QStringLiteral("/Resources"));
    EXPECT_TRUE(Pictures::pkg().isNull());
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(contents.path() + QStringLiteral("/Resources/pkg.png")));
    EXPECT_FALSE(Pictures::pkg().isNull());
    // Cached: the file going away does not matter any more.
    QFile::remove(contents.path() + QStringLiteral("/Resources/pkg.png"));
    EXPECT_FALSE(Pictures::pkg().isNull());
    // The temporary folder is deleted on return, so later tests need the real bundle and a fresh
    // loader.
    TestEnvironment::UseBuiltBundle();
    Pictures::ResetForTesting();
}

TEST(Pictures, TheBuildDrawsEveryPicture)
{
    Pictures::ResetForTesting();
    for (const QImage& img : {Pictures::greybg(), Pictures::pkg(), Pictures::KestrelSmall162(), Pictures::KestrelImg(),
                              Pictures::CertStack(), Pictures::GenericAppSmall(), Pictures::GenericAppLarge()})
        EXPECT_FALSE(img.isNull());
}

TEST(App, DocumentsWaitForTheOpenEvent)
{
    App* app = TheApp();
    ASSERT_NE(app, nullptr);
    QStringList seen;
    bool openedBeforeDocument = false;
    auto c = QObject::connect(app, &App::documentRequested, app, [&](const QString& path, bool) {
        seen.append(path);
        openedBeforeDocument = app->IsOpened();
    });
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    app->Event_OpenDocument(QStringLiteral("/tmp/Some.app"));
    // The application object is shared and may already be open; the document must then arrive
    // without another open event.
    if (!app->IsOpened()) {
        EXPECT_TRUE(seen.isEmpty());
        app->Event_Open();
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("/tmp/Some.app")});
    EXPECT_TRUE(openedBeforeDocument);
    EXPECT_TRUE(app->Syslog.isEmpty());
    // The slot holds references to locals of this test, so it must go before they do.
    QObject::disconnect(c);
}
