#include "editors/widgets/EntitlementsEdit.h"

EntitlementsEdit::EntitlementsEdit(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Entitlements"),
                      QStringLiteral("The App Sandbox and capability entitlements passed to the code signing."), parent)
{}

PlistValue EntitlementsEdit::TheDict() const
{
    // A copy: a change of the pane later never reaches a dictionary handed out before.
    return PlistValue::dictionary(mEntitlements.toDict());
}

void EntitlementsEdit::LoadDict(const PlistValue& entitlements)
{
    for (const QString& key : entitlements.keys())
        mEntitlements.insert(key, entitlements.value(key));
    SetDetail(QStringLiteral("%1 entitlements").arg(mEntitlements.size()));
}
