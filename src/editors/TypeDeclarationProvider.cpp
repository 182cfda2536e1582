/*
 * Builds a uniform type declaration for a file from its name alone. A path goes through the MIME
 * database to a type name and its aliases, and the first of these found in the built-in table
 * supplies the identifier, description and conformance. Callers reach the provider through
 * Current, which a replacement set by SetCurrent overrides for the whole process.
 */
#include "editors/TypeDeclarationProvider.h"

#include <QMimeDatabase>

namespace {

// One row of the lookup table. Mime is the search key, and several rows may share an Identifier,
// as "text/xml" and "application/xml" do.
struct KnownType
{
    const char* Mime;
    const char* Identifier;
    const char* Description;
    // DeclarationForMimeType splits this at each comma without trimming, so a blank after a comma
    // would end up in the identifier.
    const char* ConformsTo; // comma-separated
};

// The system's well-known identifiers, by the MIME type that stands for them.
const KnownType kKnownTypes[] = {
    {"text/plain", "public.plain-text", "text", "public.text"},
    {"text/html", "public.html", "HTML text", "public.text"},
    {"application/xml", "public.xml", "XML text", "public.text"},
    {"text/xml", "public.xml", "XML text", "public.text"},
    {"application/json", "public.json", "JSON text", "public.text"},
    {"text/csv", "public.comma-separated-values-text", "comma-separated values", "public.delimited-values-text"},
    {"text/rtf", "public.rtf", "rich text", "public.text"},
    {"application/rtf", "public.rtf", "rich text", "public.text"},
    {"text/x-python", "public.python-script", "Python script", "public.script"},
    {"application/x-shellscript", "public.shell-script", "shell script", "public.script"},
    {"text/x-csrc", "public.c-source", "C source", "public.source-code"},
    {"text/x-c++src", "public.c-plus-plus-source", "C++ source", "public.source-code"},
    {"text/x-chdr", "public.c-header", "C header", "public.source-code"},
    {"image/png", "public.png", "PNG image", "public.image"},
    {"image/jpeg", "public.jpeg", "JPEG image", "public.image"},
    {"image/gif", "com.compuserve.gif", "GIF image", "public.image"},
    {"image/tiff", "public.tiff", "TIFF image", "public.image"},
    {"image/bmp", "com.microsoft.bmp", "Windows bitmap image", "public.image"},
    {"image/svg+xml", "public.svg-image", "SVG image", "public.image"},
    {"image/x-icns", "com.apple.icns", "Apple icon image", "public.image"},
    {"image/vnd.microsoft.icon", "com.microsoft.ico", "Windows icon image", "public.image"},
    {"image/heif", "public.heif", "HEIF image", "public.image"},
    {"image/webp", "org.webmproject.webp", "WebP image", "public.image"},
    {"application/pdf", "com.adobe.pdf", "PDF document", "public.data,public.composite-content"},
    {"application/zip", "public.zip-archive", "zip archive", "public.data,public.archive"},
    {"application/gzip", "org.gnu.gnu-zip-archive", "gzip archive", "public.data,public.archive"},
    {"application/x-tar", "public.tar-archive", "tar archive", "public.data,public.archive"},
    {"audio/mpeg", "public.mp3", "MP3 audio", "public.audio"},
    {"audio/x-wav", "com.microsoft.waveform-audio", "Waveform audio", "public.audio"},
    {"audio/x-aiff", "public.aiff-audio", "AIFF audio", "public.audio"},
    {"audio/mp4", "public.mpeg-4-audio", "MPEG-4 audio", "public.audio"},
    {"video/mp4", "public.mpeg-4", "MPEG-4 movie", "public.movie"},
    {"video/quicktime", "com.apple.quicktime-movie", "QuickTime movie", "public.movie"},
    {"video/x-msvideo", "public.avi", "AVI movie", "public.movie"},
    {"video/mpeg", "public.mpeg", "MPEG movie", "public.movie"},
    {"application/x-apple-diskimage", "com.apple.disk-image-udif", "disk image", "public.disk-image"},
};

// Not owned: whoever installs a provider must keep it alive until another one, or null, is set.
// Null selects the standard provider.
const TypeDeclarationProvider* gProvider = nullptr;

} // namespace

const TypeDeclarationProvider& TypeDeclarationProvider::Current()
{
    // Constructed on the first call and kept until the program ends, so a reference to it stays
    // valid when a replacement is installed.
    static const MimeTypeDeclarationProvider standard;
    return gProvider ? *gProvider : standard;
}

void TypeDeclarationProvider::SetCurrent(const TypeDeclarationProvider* provider)
{
    gProvider = provider;
}

// Searches the table from the top and builds a fresh dictionary for the first match. The
// comparison is exact and case-sensitive, so aliases have to be tried by the caller, as
// DeclarationForFile does.
PlistValue MimeTypeDeclarationProvider::DeclarationForMimeType(const QString& mimeType, const QStringList& extensions)
{
    for (const KnownType& known : kKnownTypes) {
        if (mimeType != QLatin1String(known.Mime))
            continue;
        PlistValue declaration = PlistValue::dictionary();
        declaration.insert(QStringLiteral("UTTypeIdentifier"), PlistValue::string(QString::fromUtf8(known.Identifier)));
        declaration.insert(QStringLiteral("UTTypeDescription"),
                           PlistValue::string(QString::fromUtf8(known.Description)));
        // Stored as an array even for a single parent: "public.data,public.archive" gives two
        // elements, "public.image" gives one.
        declaration.insert(QStringLiteral("UTTypeConformsTo"),
                           PlistValue::stringArray(QString::fromUtf8(known.ConformsTo).split(QLatin1Char(','))));
        PlistValue tags = PlistValue::dictionary();
        // The tag carries the MIME type that was asked for. When DeclarationForFile succeeds with
        // an alias, it is the alias that appears here.
        tags.insert(QStringLiteral("public.mime-type"), PlistValue::stringArray({mimeType}));
        // Without extensions the tag is left out altogether, rather than stored as an empty array.
        if (!extensions.isEmpty())
            tags.insert(QStringLiteral("public.filename-extension"), PlistValue::stringArray(extensions));
        declaration.insert(QStringLiteral("UTTypeTagSpecification"), tags);
        return declaration;
    }
    return PlistValue();
}

PlistValue MimeTypeDeclarationProvider::DeclarationForFile(const QString& path) const
{
    const QMimeDatabase database;
    // MatchExtension looks at the name only, so the file need not exist or be readable.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // For a name it does not recognise the database answers with its default type,
    // application/octet-stream, which says nothing about the file and counts as unknown here.
    if (!type.isValid() || type.isDefault())
        return PlistValue();
    // The database and the table may prefer different names for the same type. The preferred name
    // is tried first and the aliases after it, so a table row listing only an alias is still
    // found.
    QStringList candidates{type.name()};
    candidates += type.aliases();
    for (const QString& candidate : candidates) {
        // The extensions are all those the database knows for the type, not just the one in the
        // path; a dropped "photo.jpg" also declares "jpeg".
        const PlistValue declaration = DeclarationForMimeType(candidate, type.suffixes());
        if (!declaration.isNull())
            return declaration;
    }
    return PlistValue();
}
