/*
 * Converts between multi-line text and string lists or plist arrays, treating the three line-end
 * styles alike. Both splitters first reduce the text to plain line feeds.
 */
#include "editors/TextLines.h"

namespace TextLines {

namespace {

QString withLineFeeds(const QString& text)
{
    QString normal = text;
    // The pair has to go first; otherwise "a\r\nb" would become three lines, with an empty one in
    // the middle.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal;
}

} // namespace

QStringList Split(const QString& text)
{
    // Splitting an empty string would yield one empty line instead of none.
    if (text.isEmpty())
        return {};
    return withLineFeeds(text).split(QLatin1Char('\n'));
}

QStringList SplitSkippingEmpty(const QString& text)
{
    return withLineFeeds(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Join(const PlistValue& array)
{
    if (!array.isArray())
        return QString();
    QStringList strings;
    for (const PlistValue& v : array.toArray())
        if (v.isString())
            strings.append(v.toString());
    return strings.join(QLatin1Char('\n'));
}

} // namespace TextLines
