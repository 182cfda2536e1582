#include "editors/widgets/FileTypesEdit1.h"

#include "support/Failure.h"

namespace {

PlistValue appended(const PlistValue& rows, const PlistValue& more)
{
    PlistValue out = rows.isArray() ? rows : PlistValue::array();
    for (qsizetype i = 0; more.isArray() && i < more.size(); ++i)
        out.append(more.at(i));
    return out;
}

} // namespace

FileTypesEdit1::FileTypesEdit1(QWidget* parent)
    : PlaceholderPane(QStringLiteral("UTTypes"),
                      QStringLiteral("The uniform type declarations the application exports and imports."), parent)
{}

void FileTypesEdit1::LoadList(const PlistValue& imported, const PlistValue& exported)
{
    CatchAll(QStringLiteral("FileTypesEdit1.LoadList"), [&] {
        mUTImportedTypes = appended(mUTImportedTypes, imported);
        mUTExportedTypes = appended(mUTExportedTypes, exported);
        SetDetail(QStringLiteral("%1 exported, %2 imported").arg(mUTExportedTypes.size()).arg(mUTImportedTypes.size()));
    });
}
