/*
 * Runs the signing identity combo box against fake tools that print a fixed listing, and checks
 * its rows, selection and undo state. The fixture installs the tools first; each test then builds
 * its own box and fills it through Filled, which sets the type, opens the box and waits for its
 * signal. Expected indexes therefore refer to the filtered rows, not to the numbers in the
 * listing.
 */
#include "JobWindowFixture.h"

#include "platform/JobTestSupport.h"
#include "signing/widgets/SigningCerificateBox.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Entries 6 and 7 hold the word Application but no usable quoted name, so they yield no row; entry
// 3 appears for none of the tested types. The first inner quote of entry 4 ends its name early,
// which leaves a backslash as the last character of that row.
const QByteArray Listing = "  1) 0A1B \"3rd Party Mac Developer Application: Ann (A1)\"\n"
                           "  2) 2C3D \"3rd Party Mac Developer Installer: Ann (A1)\"\n"
                           "  3) 4E5F \"Apple Development: Ann (A1)\"\n"
                           "  4) 6A7B \"Developer ID Application: Bob \\\"Q\\\" (B2)\"\n"
                           "  5) 8C9D \"Developer ID Application: ann (a1)\"\n"
                           "  6) EEFF Application without quotes\n"
                           "  7) 0011 \"\" Application empty name\n"
                           "     7 valid identities found\n";

class SigningCerificateBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mTools = std::make_unique<StandInTools>(mDir.path());
        mTools->Install();
        mTools->SetSecurityOutput(Listing);
    }

    // A box of the type, filled; the rows.
    QStringList Filled(SigningCerificateBox& box, int type)
    {
        box.SetType(type);
        // Watching before Open also counts a signal sent during the call itself.
        QSignalSpy opened(&box, &SigningCerificateBox::opened);
        box.Open();
        EXPECT_TRUE(JobTestSupport::RunUntil([&] { return opened.count() == 1; }));
        QStringList rows;
        for (int i = 0; i < box.count(); ++i)
            rows << box.itemText(i);
        return rows;
    }

    // Declared before mTools and so destroyed after it: the folder outlives the tools set up in
    // it.
    QTemporaryDir mDir;
    std::unique_ptr<StandInTools> mTools;
};

} // namespace

TEST_F(SigningCerificateBoxTest, ListsTheIdentitiesOfItsType)
{
    const struct
    {
        int type;
        QStringList rows;
    } cases[] = {
        {1,
         {QStringLiteral("3rd Party Mac Developer Application: Ann (A1)"),
          QStringLiteral("Developer ID Application: Bob \\"), QStringLiteral("Developer ID Application: ann (a1)")}},
        {2,
         {QStringLiteral("3rd Party Mac Developer Application: Ann (A1)"),
          QStringLiteral("Developer ID Application: Bob \\"), QStringLiteral("Developer ID Application: ann (a1)")}},
        {0, {QStringLiteral("3rd Party Mac Developer Installer: Ann (A1)")}},
    };
    for (const auto& c : cases) {
        SigningCerificateBox box;
        EXPECT_EQ(Filled(box, c.type), c.rows) << c.type;
        EXPECT_EQ(box.currentIndex(), -1) << "filling selects nothing";
        EXPECT_EQ(box.Text(), QString());
        EXPECT_FALSE(box.isEditable());
    }
}

TEST_F(SigningCerificateBoxTest, NoToolOrGarbageGivesNoRows)
{
    // The size is given because the data starts with a NUL byte, where a plain C string would end;
    // 32 is 31 bytes plus the literal's closing NUL. No line holds a pair of quotes.
    const QByteArray garbage("\x00\xff\xfe\"Application\nApplication \"\n\"", 32);
    for (const bool missing : {true, false}) {
        if (missing)
            mTools->RemoveSecurity();
        else {
            // The first pass removed the tool, so it is installed again before its output is set.
            mTools->Install();
            mTools->SetSecurityOutput(garbage);
        }
        SigningCerificateBox box;
        EXPECT_EQ(Filled(box, 1), QStringList()) << missing;
        box.SetText(QStringLiteral("Anything"));
        EXPECT_EQ(box.Text(), QString());
    }
}

TEST_F(SigningCerificateBoxTest, SetTextSelectsTheLastMatchIgnoringCase)
{
    SigningCerificateBox box;
    box.SetText(QStringLiteral("developer id application: bob \\")); // before the rows are in: kept
    // The kept text survives SetType and picks row 1 despite its lower case.
    Filled(box, 1);
    EXPECT_EQ(box.currentIndex(), 1);
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    box.SetText(QStringLiteral("3RD PARTY MAC DEVELOPER APPLICATION: ANN (A1)"));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.Text(), QStringLiteral("3rd Party Mac Developer Application: Ann (A1)"));
    EXPECT_EQ(changed.count(), 1);
    box.SetText(QStringLiteral("Nobody"));
    EXPECT_EQ(box.currentIndex(), 0);
    // Appended as row 3; it differs from row 0 only in case, so both match the next text.
    box.addItem(QStringLiteral("3rd party mac developer application: ann (a1)"));
    box.SetText(QStringLiteral("3rd Party Mac Developer Application: Ann (A1)"));
    EXPECT_EQ(box.currentIndex(), 3) << "the later of two matching rows";
}

TEST_F(SigningCerificateBoxTest, UndoStateIsTheSelectedRow)
{
    SigningCerificateBox box;
    Filled(box, 1);
    const QVariantMap none = box.CustomUndo_GetCurrentState();
    EXPECT_EQ(none, (QVariantMap{{QStringLiteral("Index"), -1}}));
    EXPECT_FALSE(box.CustomUndo_CheckForStateChange(none, false).has_value());

    box.setCurrentIndex(2);
    // The change carries the state passed in, Index -1, and not the new row 2, so handing it back
    // undoes the selection.
    const auto change = box.CustomUndo_CheckForStateChange(none, true);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(*change, (QVariantMap{{QStringLiteral("Index"), -1},
                                    {QStringLiteral("UndoType"), QStringLiteral("Certificate Selection Change")}}));
    const QVariantMap two = box.CustomUndo_GetCurrentState();

    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    EXPECT_TRUE(box.CustomUndo_SetCurrentState(*change, true));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 1) << "the owner sees the restored row";
    EXPECT_TRUE(box.CustomUndo_SetCurrentState(two, false));
    EXPECT_EQ(box.currentIndex(), 2);
    // Row 2 is selected here, so -1 shows that the empty map really cleared it.
    EXPECT_TRUE(box.CustomUndo_SetCurrentState(QVariantMap(), false));
    EXPECT_EQ(box.currentIndex(), -1) << "a state without an index selects nothing";
}
