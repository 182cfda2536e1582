#pragma once

#include "support/PlistValue.h"

#include <QString>

// Answers the type declaration of a dropped file: "UTTypeIdentifier", "UTTypeDescription",
// "UTTypeConformsTo" and "UTTypeTagSpecification" (MIME types, extensions). The file's content is
// never read; its name's extension decides. Null when the type is unknown.
class TypeDeclarationProvider
{
public:
    virtual ~TypeDeclarationProvider() = default;
    virtual PlistValue DeclarationForFile(const QString& path) const = 0;

    // The provider the panes use; tests install their own (null puts the standard one back).
    static const TypeDeclarationProvider& Current();
    static void SetCurrent(const TypeDeclarationProvider* provider);
};

// The standard provider: QMimeDatabase by extension, then a built-in table of the system's
// well-known identifiers keyed by MIME type.
class MimeTypeDeclarationProvider final : public TypeDeclarationProvider
{
public:
    PlistValue DeclarationForFile(const QString& path) const override;
    // The declaration of a well-known identifier's MIME type; null when the table has none.
    static PlistValue DeclarationForMimeType(const QString& mimeType, const QStringList& extensions);
};
