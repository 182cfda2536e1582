/*
 * Checks how the installer elements are put into a distribution XML file, how the name of the
 * built package is chosen and how a path is escaped for the shell. The first tests feed small
 * documents to Extend and compare the whole output byte for byte. For them everything() is the
 * input and added is the text it must produce, so the two have to be changed together.
 */
#include "packaging/DistributionFile.h"
#include "packaging/PackagingCommands.h"
#include "support/ShellPath.h"

#include <gtest/gtest.h>

namespace {

DistributionFile::Additions everything()
{
    DistributionFile::Additions a;
    a.Background = a.License = a.ReadMe = a.Welcome = a.Conclusion = true;
    a.Align = QStringLiteral("Top Left");
    a.Scale = QStringLiteral("To Fit");
    // The title holds an ampersand, both angle brackets and quotes, so it can only come out as
    // well-formed XML if Extend escapes it.
    a.Title = QStringLiteral("A & B <\"c\">");
    return a;
}

// What Extend writes for everything(), in its fixed order. The menu texts lose their space and
// capitals: "Top Left" becomes topleft and "To Fit" becomes tofit. Each element ends its own line,
// so the root's end tag follows directly.
const QByteArray added = "    <background file=\"Background.png\" uti=\"public.png\" alignment=\"topleft\" "
                         "scaling=\"tofit\"/>\n"
                         "    <license file=\"License.rtf\" uti=\"public.rtf\"/>\n"
                         "    <readme file=\"ReadMe.rtf\" uti=\"public.rtf\"/>\n"
                         "    <welcome file=\"Welcome.rtf\" uti=\"public.rtf\"/>\n"
                         "    <conclusion file=\"Conclusion.rtf\" uti=\"public.rtf\"/>\n"
                         "    <title>A &amp; B &lt;&quot;c&quot;&gt;</title>\n";

} // namespace

// The elements go just before the root's end tag; every other byte stays, including what follows
// the root (comments, processing instructions) and text that is not ASCII.
TEST(DistributionFile, ElementsAreAddedAtTheEndOfTheRootAndNothingElseChanges)
{
    struct Case
    {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // Searching for the last "</r>" would land in the comment of the second case, and searching
    // for the first tag named r would fail on the nested one. The prefixed root keeps its CRLF and
    // the spaces in its end tag. An empty root has no end tag to insert before, so "/>" is opened
    // into ">" and a new "</r>" is written.
    const QList<Case> cases{
        {"plain", "<?xml version=\"1.0\"?>\n<r a='1'>\n  <x/>\n</r>\n",
         "<?xml version=\"1.0\"?>\n<r a='1'>\n  <x/>\n" + added + "</r>\n"},
        {"after the root", "<r>\n<x>é</x>\n</r>\n<!-- note </r> -->\n<?pi data?>\n",
         "<r>\n<x>é</x>\n" + added + "</r>\n<!-- note </r> -->\n<?pi data?>\n"},
        {"nested same name", "<r><r/></r>", "<r><r/>" + added + "</r>"},
        {"prefixed root", "<i:r xmlns:i=\"u\">\r\n</i:r   >", "<i:r xmlns:i=\"u\">\r\n" + added + "</i:r   >"},
        {"empty root", "<r x=\"1\"/>\n<!-- c -->", "<r x=\"1\">\n" + added + "</r>\n<!-- c -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QByteArray> out = DistributionFile::Extend(c.before, everything());
        ASSERT_TRUE(out) << out.error().toStdString();
        EXPECT_EQ(*out, c.after);
    }
}

TEST(DistributionFile, OnlyPresentResourcesAddElements)
{
    DistributionFile::Additions a;
    a.ReadMe = true;
    const Result<QByteArray> out = DistributionFile::Extend("<r>\n</r>", a);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, QByteArray("<r>\n    <readme file=\"ReadMe.rtf\" uti=\"public.rtf\"/>\n</r>"));
    // With nothing to add, the document comes back unchanged.
    EXPECT_EQ(*DistributionFile::Extend("<r>\n</r>", {}), QByteArray("<r>\n</r>"));
    EXPECT_EQ(DistributionFile::MenuValue(QStringLiteral("Bottom Right")), QStringLiteral("bottomright"));
}

TEST(DistributionFile, AFileThatIsNotXmlIsRefused)
{
    // In turn: no data, plain text, crossed tags, an unclosed root, a second root, and a byte that
    // cannot occur in UTF-8.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not xml"), QByteArray("<r><x></r>"), QByteArray("<r>"),
                                  QByteArray("<r/><s/>"), QByteArray("<r>\xff</r>")}) {
        SCOPED_TRACE(bad.toStdString());
        const Result<QByteArray> out = DistributionFile::Extend(bad, everything());
        EXPECT_FALSE(out);
        EXPECT_FALSE(out.error().isEmpty());
    }
}

TEST(PackagingCommands, TheOutputIsOneNameInTheDestination)
{
    EXPECT_EQ(*PackagingCommands::OutputFile(QStringLiteral("/d"), {}, QStringLiteral("p.ksdoc")),
              QStringLiteral("/d/p.ksdoc.pkg"));
    // A given name is used as it stands; ".pkg" is appended just when the name is made from the
    // window title, as above.
    EXPECT_EQ(*PackagingCommands::OutputFile(QStringLiteral("/d"), QStringLiteral("Setup"), {}),
              QStringLiteral("/d/Setup"));
    // Two leading dots are harmless in a longer name: what is refused is the whole name "." or
    // "..", or a slash anywhere.
    EXPECT_EQ(*PackagingCommands::OutputFile(QStringLiteral("/d"), QStringLiteral("..pkg"), {}),
              QStringLiteral("/d/..pkg"));
    for (const QString& bad : {QStringLiteral("a/b.pkg"), QStringLiteral("."), QStringLiteral(".."),
                               QStringLiteral("/etc/x"), QStringLiteral("../up.pkg")})
        EXPECT_FALSE(PackagingCommands::OutputFile(QStringLiteral("/d"), bad, {})) << bad.toStdString();
    // A window title with a slash is no file name either.
    EXPECT_FALSE(PackagingCommands::OutputFile(QStringLiteral("/d"), {}, QStringLiteral("a/b")));
}

TEST(ShellPath, EveryCharacterTheShellReadsIsEscaped)
{
    // A backslash goes before each special character except the line break: the shell drops a
    // backslash together with the newline after it, so that one is put in single quotes. Letters
    // outside ASCII stay bare.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("/Users/a/App.app"), QStringLiteral("/Users/a/App.app")},
        {QStringLiteral("/a b/$HOME/\"q\"/'s'"), QStringLiteral("/a\\ b/\\$HOME/\\\"q\\\"/\\'s\\'")},
        {QStringLiteral("x`y`;z&|*?[]()<>!#~{}\\"),
         QStringLiteral("x\\`y\\`\\;z\\&\\|\\*\\?\\[\\]\\(\\)\\<\\>\\!\\#\\~\\{\\}\\\\")},
        {QStringLiteral("line\nbreak"), QStringLiteral("line'\n'break")},
        {QString::fromUtf8("Tëst-1_2.pkg"), QString::fromUtf8("Tëst-1_2.pkg")},
    };
    for (const auto& [path, shell] : cases)
        EXPECT_EQ(ShellPath(path), shell) << path.toStdString();
}
