/*
 * Adds elements to an XML text without writing it anew. Extend parses the text only to prove it
 * well-formed and to learn the root element's name and end, then builds the new elements as a
 * string and inserts it at that place. Parser offsets and string indexes must therefore refer to
 * the same QString.
 */
#include "packaging/DistributionFile.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace DistributionFile {

namespace {

QString escaped(const QString& text)
{
    // This comes first: run after the replacements below, it would turn the ampersand of "&#10;"
    // into "&amp;".
    QString out = text.toHtmlEscaped();
    // Line breaks and tabs in an attribute would be folded into blanks by a reader.
    out.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    out.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    out.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    return out;
}

QString element(const QString& name, const QList<std::pair<QString, QString>>& attributes)
{
    QString line = QStringLiteral("    <") + name;
    // The two-argument arg() fills both places in one pass, so a "%1" inside a value stays as it
    // is.
    for (const auto& [key, value] : attributes)
        line += QStringLiteral(" %1=\"%2\"").arg(key, escaped(value));
    return line + QStringLiteral("/>\n");
}

QString rtfElement(const QString& name, const QString& file)
{
    return element(name, {{QStringLiteral("file"), file}, {QStringLiteral("uti"), QStringLiteral("public.rtf")}});
}

} // namespace

QString MenuValue(const QString& text)
{
    QString value = text.toLower();
    value.remove(QLatin1Char(' '));
    return value;
}

Result<QByteArray> Extend(const QByteArray& xml, const Additions& additions)
{
    // Decoding puts replacement characters where bytes are invalid, so such a file differs when
    // encoded again and is refused.
    const QString text = QString::fromUtf8(xml);
    // Only a file that comes back byte for byte can be edited as text.
    if (text.toUtf8() != xml)
        return Result<QByteArray>::failure(QStringLiteral("The distribution file is not UTF-8 text."));

    // Reading from the QString makes characterOffset() count in the same units as the indexes into
    // text.
    QXmlStreamReader reader(text);
    int depth = 0;
    qint64 rootEnd = -1; // just after the root element's end
    QString rootName;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The qualified name keeps a namespace prefix, which the search for the end tag needs.
            if (depth == 0)
                rootName = reader.qualifiedName().toString();
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            // An empty element reports an end too, so "<root/>" also sets rootEnd.
            if (--depth == 0)
                rootEnd = reader.characterOffset();
            break;
        default:
            break;
        }
    }
    // The loop also ends on an error, so this check has to precede any use of rootEnd.
    if (reader.hasError())
        return Result<QByteArray>::failure(QStringLiteral("The distribution file is not well-formed XML (line %1: %2).")
                                               .arg(reader.lineNumber())
                                               .arg(reader.errorString()));
    if (rootEnd < 0)
        return Result<QByteArray>::failure(QStringLiteral("The distribution file has no root element."));

    QString added;
    if (additions.Background)
        added += element(QStringLiteral("background"), {{QStringLiteral("file"), QStringLiteral("Background.png")},
                                                        {QStringLiteral("uti"), QStringLiteral("public.png")},
                                                        {QStringLiteral("alignment"), MenuValue(additions.Align)},
                                                        {QStringLiteral("scaling"), MenuValue(additions.Scale)}});
    if (additions.License)
        added += rtfElement(QStringLiteral("license"), QStringLiteral("License.rtf"));
    if (additions.ReadMe)
        added += rtfElement(QStringLiteral("readme"), QStringLiteral("ReadMe.rtf"));
    if (additions.Welcome)
        added += rtfElement(QStringLiteral("welcome"), QStringLiteral("Welcome.rtf"));
    if (additions.Conclusion)
        added += rtfElement(QStringLiteral("conclusion"), QStringLiteral("Conclusion.rtf"));
    if (!additions.Title.isEmpty())
        added += QStringLiteral("    <title>%1</title>\n").arg(escaped(additions.Title));
    // With nothing to add, the caller gets the very bytes it passed in.
    if (added.isEmpty())
        return xml;

    QString result = text;
    const QString endTag = QStringLiteral("</") + rootName;
    // Searching backwards from the root's end passes over comments that follow the root. The match
    // must also be the last "<" before that end: in "<a></a>" both searches give 3, while "<a/>"
    // has no end tag and takes the other branch.
    const qsizetype tagStart = text.lastIndexOf(endTag, rootEnd - 1);
    if (tagStart >= 0 && text.lastIndexOf(QLatin1Char('<'), rootEnd - 1) == tagStart) {
        result.insert(tagStart, added);
    } else {
        // An empty root element ("<root/>") gets an end tag of its own.
        const qsizetype close = text.lastIndexOf(QStringLiteral("/>"), rootEnd - 1);
        if (close < 0)
            return Result<QByteArray>::failure(QStringLiteral("The distribution file's root element was not found."));
        // The two characters "/>" give way to an opening tag's end, the elements and a new end
        // tag: "<root/>" becomes "<root>", the additions, "</root>".
        result.replace(close, 2, QStringLiteral(">\n") + added + QStringLiteral("</") + rootName + QLatin1Char('>'));
    }
    return result.toUtf8();
}

} // namespace DistributionFile
