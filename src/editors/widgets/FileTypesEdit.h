#pragma once

#include "navigation/widgets/PlaceholderPane.h"
#include "support/PlistValue.h"

// The File Types pane: the document types ("CFBundleDocumentTypes") of the application.
class FileTypesEdit final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit FileTypesEdit(QWidget* parent = nullptr);

    // Appends one row per document type of the array; null adds nothing.
    void LoadList(const PlistValue& documentTypes);
    // The current document types; null while the pane has never held any.
    PlistValue TheArray() const { return mTheArray; }

private:
    PlistValue mTheArray;
};
