/*
 * Checks that a bundle's Info.plist is read the same from XML and from binary form, and that
 * whatever is not a dictionary is refused. ReadInfoPlist reports a reason for a failure, while
 * BundleIdentifier just gives an empty string.
 */
#include "document/TargetBundle.h"

#include "document/ProjectFixture.h"
#include "support/PlistIO.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TargetBundle, ReadsXmlAndBinaryInfoPlistsAndRefusesTheRest)
{
    QTemporaryDir dir;
    const PlistValue info = ProjectFixture::InfoPlist(QStringLiteral("com.example.Foo"));
    const QString xml = ProjectFixture::MakeBundle(dir.path(), QStringLiteral("Xml.app"), info);
    const QString binary = ProjectFixture::MakeBundle(dir.path(), QStringLiteral("Binary.app"), info, true);
    // valueOr turns a failed read into an empty value, which then fails the comparison.
    EXPECT_EQ(TargetBundle::ReadInfoPlist(xml).valueOr({}), info);
    EXPECT_EQ(TargetBundle::ReadInfoPlist(binary).valueOr({}), info);
    EXPECT_EQ(TargetBundle::BundleIdentifier(binary), QStringLiteral("com.example.Foo"));

    const QByteArray whole = PlistIO::WriteXml(info);
    // Garbage.app starts with a zero byte, so its length is given: ten bytes and the literal's
    // closing zero make 11. The last two rows are well-formed property lists whose root is not a
    // dictionary.
    const QList<std::pair<QString, QByteArray>> bad{
        {QStringLiteral("Missing.app"), QByteArray()},
        {QStringLiteral("Empty.app"), QByteArray("")},
        {QStringLiteral("Truncated.app"), whole.left(whole.size() / 2)},
        {QStringLiteral("Garbage.app"), QByteArray("\x00\x01garbage\xff", 11)},
        {QStringLiteral("BinaryCut.app"), ProjectFixture::BinaryPlist(info).left(40)},
        {QStringLiteral("Array.app"), PlistIO::WriteXml(PlistValue::array({PlistValue::string(QStringLiteral("x"))}))},
        {QStringLiteral("String.app"), PlistIO::WriteXml(PlistValue::string(QStringLiteral("com.example.Foo")))},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name.toStdString());
        const QString bundle = ProjectFixture::MakeBundleWithInfoBytes(dir.path(), name, bytes);
        const Result<PlistValue> read = TargetBundle::ReadInfoPlist(bundle);
        EXPECT_FALSE(read.ok());
        EXPECT_FALSE(read.error().isEmpty());
        EXPECT_TRUE(TargetBundle::BundleIdentifier(bundle).isEmpty());
    }
}

TEST(TargetBundle, IdentifierOfAnotherKindIsEmpty)
{
    QTemporaryDir dir;
    PlistValue info = ProjectFixture::InfoPlist(QString());
    // This replaces the string with a number: the file still reads well, but the value is not
    // turned into "5".
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::integer(5));
    EXPECT_TRUE(TargetBundle::BundleIdentifier(ProjectFixture::MakeBundle(dir.path(), QStringLiteral("N.app"), info))
                    .isEmpty());
    EXPECT_TRUE(TargetBundle::BundleIdentifier(QString()).isEmpty());
}
