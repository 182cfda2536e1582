#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The Property List pane: the plain Info.plist entries (strings, Booleans, numbers) the bundle
// update writes into the target.
class plistEdit final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit plistEdit(QWidget* parent = nullptr);

    // Replaces the entries (null counts as empty). "CFBundleExecutable" is the build's own and
    // is never edited here, so it is left out.
    void editList(const PlistValue& entries);
    // The current entries; null while the pane has never held any.
    PlistValue list() const { return mList; }

private:
    PlistValue mList;
};
