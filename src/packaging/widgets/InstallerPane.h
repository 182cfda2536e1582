#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The Installer pane: identity, file name, destination, texts and background of the installer
// ("Installer").
class InstallerPane final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit InstallerPane(QWidget* parent = nullptr);

    // Takes the settings and makes sure the project's InstallerResources folder exists.
    void LoadInfo(const PlistValue& settings);
    // The settings as a new dictionary; never null.
    PlistValue GetInfo() const { return mSettings; }

    // Whether "Create Installer" builds the App Store product archive.
    bool AppStoreCompatible() const;
    // Shows or hides the font bar of the pane's styled texts.
    void SetFontBar(bool visible);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PlistValue mSettings = PlistValue::dictionary();
};
