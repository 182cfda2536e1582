#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The Entitlements pane: the App Sandbox and capability entitlements the signing passes on.
class EntitlementsEdit final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit EntitlementsEdit(QWidget* parent = nullptr);

    // The entitlements now set, as a new dictionary; empty when none is set, never null.
    PlistValue TheDict() const;
    // Sets each entitlement the dictionary holds; the others stay as they are. Null changes nothing.
    void LoadDict(const PlistValue& entitlements);

    // The entitlements as they were when the user last changed them or a signing started: what
    // a running job reads. Null until then.
    PlistValue Dict;

private:
    PlistValue mEntitlements = PlistValue::dictionary();
};
