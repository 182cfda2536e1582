#include "windows/widgets/prefWin.h"
#include "app/widgets/App.h"
#include "support/Base64Lines.h"
#include "support/Preferences.h"
#include "support/SSFolderitem.h"
#include "windows/widgets/LaunchWindow.h"
#include "windows/widgets/about.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PrefWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TheApp()->IsOpened())
            TheApp()->Event_Open();
        for (const char* key : {"DefaultDevAppCert", "DefaultDevInstCert", "DefaultDestinationBookmark"})
            Preferences::prefaddstringvalue(QString::fromLatin1(key), QString());
    }
    static QString stored(const char* key) { return Preferences::prefgetstringvalue(QString::fromLatin1(key)); }
};

} // namespace

TEST_F(PrefWinTest, ShowsTheStoredDefaultsAndSaveStoresAllThree)
{
    QTemporaryDir folder;
    SSFolderitem item(folder.path(), false);
    const QString bookmark = EncodeBase64Lines(item.Bookmark());
    ASSERT_FALSE(bookmark.isEmpty());
    Preferences::prefaddstringvalue(QStringLiteral("DefaultDevAppCert"), QStringLiteral("Developer ID Application: A"));
    Preferences::prefaddstringvalue(QStringLiteral("DefaultDevInstCert"), QStringLiteral("Developer ID Installer: A"));
    Preferences::prefaddstringvalue(QStringLiteral("DefaultDestinationBookmark"), bookmark);

    QPointer<prefWin> w = new prefWin;
    EXPECT_EQ(w->AppCertField()->text(), QStringLiteral("Developer ID Application: A"));
    EXPECT_EQ(w->InstCertField()->text(), QStringLiteral("Developer ID Installer: A"));
    EXPECT_EQ(w->DefDest()->text(), folder.path());
    EXPECT_EQ(w->DefaultDestinationBookmark, bookmark);

    w->show();
    w->AppCertField()->setText(QStringLiteral("Apple Development: B"));
    w->InstCertField()->clear();
    QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
    EXPECT_EQ(stored("DefaultDevAppCert"), QStringLiteral("Apple Development: B"));
    EXPECT_EQ(stored("DefaultDevInstCert"), QString());
    EXPECT_EQ(stored("DefaultDestinationBookmark"), bookmark);
    QTRY_VERIFY(w.isNull()); // Save closes the window
}

TEST_F(PrefWinTest, NothingStoredShowsNoFolderAndStoresEmptyValues)
{
    Preferences::prefaddstringvalue(QStringLiteral("DefaultDevAppCert"), QStringLiteral("stale"));
    auto* w = new prefWin;
    EXPECT_EQ(w->DefDest()->text(), QStringLiteral("No Folder Selected"));
    w->AppCertField()->clear();
    w->PushButton1_Action();
    for (const char* key : {"DefaultDevAppCert", "DefaultDevInstCert", "DefaultDestinationBookmark"})
        EXPECT_TRUE(stored(key).isEmpty()) << key;
}

TEST_F(PrefWinTest, StartWindowButtonsReuseTheOpenWindows)
{
    LaunchWindow start;
    start.show();
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    QPointer<prefWin> prefs = prefWin::Instance();
    EXPECT_TRUE(prefs->isVisible());
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    EXPECT_EQ(prefWin::Instance(), prefs.data());

    QTest::mouseClick(start.PushButton3(), Qt::LeftButton);
    QPointer<about> shown = about::Instance();
    EXPECT_TRUE(shown->isVisible());
    QTest::mouseClick(start.PushButton3(), Qt::LeftButton);
    EXPECT_EQ(about::Instance(), shown.data());

    // Closed windows are gone; the next press builds new ones.
    prefs->close();
    shown->close();
    QTRY_VERIFY(prefs.isNull() && shown.isNull());
    QTest::mouseClick(start.PushButton1(), Qt::LeftButton);
    EXPECT_TRUE(prefWin::Instance()->isVisible());
    prefWin::Instance()->close();
}
