/*
 * Checks that string preferences survive a write and a read through the settings file, that a
 * stored value of another type reads as empty, and that use before opening is reported. Each test
 * starts from an emptied domain with the preferences not yet opened, so it calls initprefs itself
 * before relying on a stored value. Failures passed to the installed handler collect in mFailures,
 * which tests compare with what they expect.
 */
#include "support/Preferences.h"
#include "common/TestEnvironment.h"
#include "platform/ProgramBundle.h"
#include "support/Failure.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empties the stored domain and syncs before the reset, so values left by an earlier test
        // are gone from the file too.
        auto domain = Preferences::OpenDomain();
        domain->clear();
        domain->sync();
        Preferences::ResetForTesting();
        // The handler captures this fixture, so TearDown must put the previous one back before the
        // object is destroyed. Each entry is the location, a space, then the message.
        mPrevious = SetUnexpectedFailureHandler([this](const std::exception& e, const QString& location) {
            mFailures.append(location + QLatin1Char(' ') + QString::fromUtf8(e.what()));
        });
    }
    void TearDown() override
    {
        SetUnexpectedFailureHandler(std::move(mPrevious));
        Preferences::initprefs(QStringLiteral("Kestrel"));
    }

    QStringList mFailures;

private:
    UnexpectedFailureHandler mPrevious;
};

} // namespace

TEST_F(PreferencesTest, StringsRoundTripAndAMissingKeyReadsEmpty)
{
    Preferences::initprefs(QStringLiteral("Kestrel"));
    EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDevAppCert), QString());

    QString bookmark;
    // Three lines of 76 letters, each ended by a newline: 231 characters with line breaks inside
    // the value.
    for (int i = 0; i < 3; ++i)
        bookmark += QString(76, QLatin1Char('A' + i)) + QLatin1Char('\n');
    const QString values[] = {
        QString(),
        // Identity names carry commas, which the settings file would otherwise read as a list.
        QStringLiteral("Developer ID Application: Some Maker, Inc. (AB12CD34EF)"),
        QStringLiteral("@ByteArray(not really)"),
        QStringLiteral("K\u00e4stner \u2014 \"quoted\"; a=b # not a comment"),
        bookmark,
    };
    for (const QString& value : values) {
        Preferences::prefaddstringvalue(Preferences::DefaultDestinationBookmark, value);
        EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDestinationBookmark), value);
    }
    // The empty string is stored, not dropped.
    EXPECT_TRUE(Preferences::OpenDomain()->contains(Preferences::DefaultDestinationBookmark));
    EXPECT_TRUE(mFailures.isEmpty()) << qPrintable(mFailures.join(QLatin1Char('\n')));
}

TEST_F(PreferencesTest, EachWriteReachesTheFileAndTheLastWins)
{
    Preferences::initprefs(QStringLiteral("Kestrel"));
    const QString file = Preferences::OpenDomain()->fileName();
    EXPECT_TRUE(file.endsWith(ProgramBundle::BundleIdentifier() + QStringLiteral(".conf"))) << qPrintable(file);

    Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, QStringLiteral("First Installer"));
    Preferences::prefaddstringvalue(Preferences::DefaultDevInstCert, QStringLiteral("Second Installer"));
    EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDevInstCert), QStringLiteral("Second Installer"));
    // Reads the file with no sync of its own, so prefaddstringvalue must have written it out
    // before returning.
    const QByteArray onDisk = TestEnvironment::ReadFile(file);
    EXPECT_TRUE(onDisk.contains("DefaultDevInstCert=Second Installer")) << onDisk.constData();
    EXPECT_FALSE(onDisk.contains("First Installer"));
}

TEST_F(PreferencesTest, AStoredValueOfAnotherKindReadsEmpty)
{
    Preferences::initprefs(QStringLiteral("Kestrel"));
    auto domain = Preferences::OpenDomain();
    domain->setValue(Preferences::DefaultDevAppCert, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    domain->setValue(Preferences::DefaultDevInstCert, QByteArray("\x01\x02", 2));
    domain->sync();
    // Neither the two-item list nor the two raw bytes is a string; both read as empty, without a
    // reported failure.
    EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDevAppCert), QString());
    EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDevInstCert), QString());
    EXPECT_TRUE(mFailures.isEmpty()) << qPrintable(mFailures.join(QLatin1Char('\n')));
}

TEST_F(PreferencesTest, UseBeforeOpeningIsReportedWithItsLocation)
{
    EXPECT_EQ(Preferences::prefgetstringvalue(Preferences::DefaultDevAppCert), QString());
    Preferences::prefaddstringvalue(Preferences::DefaultDevAppCert, QStringLiteral("Lost"));
    ASSERT_EQ(mFailures.size(), 2);
    // The trailing space is the handler's separator, so the whole location must match and not just
    // its beginning.
    EXPECT_TRUE(mFailures.at(0).startsWith(QStringLiteral("Preferences.prefgetstringvalue ")));
    EXPECT_TRUE(mFailures.at(1).startsWith(QStringLiteral("Preferences.prefaddstringvalue ")));

    Preferences::initprefs(QStringLiteral("Kestrel"));
    // The early write was dropped, not held back until initprefs opened the domain.
    EXPECT_FALSE(Preferences::OpenDomain()->contains(Preferences::DefaultDevAppCert));
}
