#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The UTTypes pane: the type declarations the application exports and imports.
class FileTypesEdit1 final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit FileTypesEdit1(QWidget* parent = nullptr);

    // Appends one row per declaration to the matching list; either may be null.
    void LoadList(const PlistValue& imported, const PlistValue& exported);
    // The current declarations; null while the pane has never held any.
    PlistValue UTExportedTypes() const { return mUTExportedTypes; }
    PlistValue UTImportedTypes() const { return mUTImportedTypes; }

private:
    PlistValue mUTExportedTypes;
    PlistValue mUTImportedTypes;
};
