#include "editors/widgets/FileTypesEdit.h"

#include "support/Failure.h"

FileTypesEdit::FileTypesEdit(QWidget* parent)
    : PlaceholderPane(QStringLiteral("File Types"), QStringLiteral("The document types the application opens."), parent)
{}

void FileTypesEdit::LoadList(const PlistValue& documentTypes)
{
    CatchAll(QStringLiteral("FileTypesEdit.LoadList"), [&] {
        PlistValue rows = mTheArray.isArray() ? mTheArray : PlistValue::array();
        for (qsizetype i = 0; documentTypes.isArray() && i < documentTypes.size(); ++i)
            rows.append(documentTypes.at(i));
        mTheArray = rows;
        SetDetail(QStringLiteral("%1 document types").arg(mTheArray.size()));
    });
}
