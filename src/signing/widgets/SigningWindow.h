#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The CodeSign pane: the signing identity, exclusions and options ("CodeSigning").
class SigningWindow final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit SigningWindow(QWidget* parent = nullptr);

    // A dictionary replaces the settings; null (a project being created) empties the exclusion
    // list and keeps the rest.
    void LoadInfo(const PlistValue& settings);
    // The settings as a new dictionary; never null.
    PlistValue GetInfo() const { return mSettings; }

private:
    PlistValue mSettings = PlistValue::dictionary();
};
