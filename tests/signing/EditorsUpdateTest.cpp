/*
 * Follows edits from the editing panes, through the window and the update job, into the bundle's
 * Info.plist. One test writes a bundle with awkward values, opens it, changes one field in each of
 * three panes and runs the job. It then compares the whole file with the original plus those
 * edits.
 */
#include "JobWindowFixture.h"

#include "controls/widgets/ProjectListBox.h"
#include "document/widgets/MainWindow.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "signing/BundleThread.h"
#include "support/PlistIO.h"

#include <QLineEdit>

namespace {

PlistValue str(const QString& s)
{
    return PlistValue::string(s);
}

class EditorsUpdateTest : public JobWindowTest
{
protected:
    QString InfoPlist() const { return mBundle + QStringLiteral("/Contents/Info.plist"); }
};

} // namespace

// What the panes show is what the bundle declared; what is edited there, and only that, reaches
// the bundle's Info.plist. Keys the Property List pane does not store stay as the bundle has them.
TEST_F(EditorsUpdateTest, EditsReachTheBundleAndTheRestIsLeftAlone)
{
    PlistValue info = PlistIO::ReadPlistFile(InfoPlist()).valueOr(PlistValue());
    // A very long string; along with the date, the real number and the array it must come back
    // unchanged although nobody edits it.
    const QString huge(300000, QLatin1Char('h'));
    // Whole seconds in UTC, because XML property lists store dates no finer than that and the
    // value has to compare equal after being read back.
    const PlistValue date = PlistValue::date(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    info.insert(QStringLiteral("BuildDate"), date);
    info.insert(QStringLiteral("Scale"), PlistValue::real(1.5));
    info.insert(QStringLiteral("Languages"), PlistValue::array({str(QStringLiteral("en"))}));
    info.insert(QStringLiteral("Huge"), str(huge));
    info.insert(QStringLiteral("CFBundleDocumentTypes"),
                PlistValue::array(
                    {str(QStringLiteral("damaged")),
                     PlistValue::dictionary({{QStringLiteral("CFBundleTypeName"), str(QStringLiteral("Doc"))}})}));
    info.insert(QStringLiteral("UTExportedTypeDeclarations"),
                PlistValue::array({PlistValue::dictionary(
                    {{QStringLiteral("UTTypeIdentifier"), str(QStringLiteral("org.example.doc"))}})}));
    // Has to happen before the window opens, since the panes are filled from what the bundle
    // declares at that point.
    ASSERT_TRUE(PlistIO::WritePlistFile(InfoPlist(), info));

    MainWindow* window = OpenWindow(mBundle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->CFBundleDocumentTypes().size(), 1);
    // The message may come some time after opening, so the test waits for it first and only then
    // checks that there is just one.
    ASSERT_TRUE(mPrompter->WaitForMessages(1));
    EXPECT_EQ(mPrompter->Messages().size(), 1) << "the element that is no dictionary is told";

    plistEdit* keys = window->PropertyListPane();
    // The row is looked up by its key, so the test does not depend on how the pane orders them.
    for (int r = 0; r < keys->ItemList()->RowCount(); ++r)
        if (keys->ItemList()->Cell(r, plistEdit::ColumnKey) == QLatin1String("CFBundleName"))
            keys->ItemList()->SetCell(r, plistEdit::ColumnValue, QStringLiteral("Edited"));
    // Changing a cell alters only the table; this call passes the list on before the job uses it.
    keys->UpdateList();
    window->FileTypesPane()->CFBundleTypeName()->setText(QStringLiteral("Edited Doc"));
    window->TypeDeclarationsPane()->UTTypeDescription()->setText(QStringLiteral("Edited Type"));
    // Setting the text from code is not enough for this field, so its value is handed to the
    // current declaration explicitly.
    window->TypeDeclarationsPane()->AddToCurrentDict(window->TypeDeclarationsPane()->UTTypeDescription());

    BundleThread job(window);
    EXPECT_TRUE(RunReportingJob(job, window).Succeeded);

    // Starts from what was written to disk, so a key lost or altered on the way fails the
    // comparison, not just a missing edit.
    PlistValue expected = info;
    expected.insert(QStringLiteral("CFBundleName"), str(QStringLiteral("Edited")));
    // The array is written back as a whole from the pane's one declaration, so the damaged string
    // element is gone from the result.
    expected.insert(QStringLiteral("CFBundleDocumentTypes"),
                    PlistValue::array({PlistValue::dictionary(
                        {{QStringLiteral("CFBundleTypeName"), str(QStringLiteral("Edited Doc"))}})}));
    expected.insert(QStringLiteral("UTExportedTypeDeclarations"),
                    PlistValue::array({PlistValue::dictionary(
                        {{QStringLiteral("UTTypeIdentifier"), str(QStringLiteral("org.example.doc"))},
                         {QStringLiteral("UTTypeDescription"), str(QStringLiteral("Edited Type"))}})}));
    EXPECT_EQ(PlistIO::ReadPlistFile(InfoPlist()).valueOr(PlistValue()), expected);
}
