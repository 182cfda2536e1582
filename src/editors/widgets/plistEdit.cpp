#include "editors/widgets/plistEdit.h"

#include "support/Failure.h"

plistEdit::plistEdit(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Property List"),
                      QStringLiteral("The Info.plist entries written into the application bundle."), parent)
{}

void plistEdit::editList(const PlistValue& entries)
{
    CatchAll(QStringLiteral("plistEdit.editList"), [&] {
        PlistValue list = entries.isDictionary() ? entries : PlistValue::dictionary();
        list.remove(QStringLiteral("CFBundleExecutable"));
        mList = list;
        SetDetail(QStringLiteral("%1 entries").arg(mList.size()));
    });
}
