#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The Copy Files pane: the files and folders the bundle update copies into the application.
class FileSelect final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit FileSelect(QWidget* parent = nullptr);

    // Replaces the list with these entries (null counts as empty).
    void editList(const PlistValue& entries);
    // The current entries; null while the pane has never held any.
    PlistValue ResourceList() const { return mResourceList; }

private:
    PlistValue mResourceList;
};
