/*
 * Turns project values into the texts of the summary cards, and finds and reads the project's
 * icon. CardTexts runs one builder per card; lines are added through GeneralMethods::AppendLine,
 * and plist values of mixed kinds pass through ScalarText. DisplayText then adapts a finished card
 * text for a Qt widget. Separately, IconFilePath yields a path that ReadIconPicture can load at a
 * requested width. Nothing is kept between calls.
 */
#include "navigation/SummaryTexts.h"

#include "icons/IcnsCodec.h"
#include "support/GeneralMethods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SummaryTexts {

namespace {

// Larger files are not icons the project made; reading them would only stall the window.
constexpr qint64 MaxIconFileBytes = 64 * 1024 * 1024;

QString Field(const PlistValue& entry, const QString& key)
{
    QString text;
    // A value that is not a scalar becomes an empty string, so a line built from several fields
    // keeps its separators.
    return ScalarText(entry.value(key), &text) ? text : QString();
}

} // namespace

bool ScalarText(const PlistValue& value, QString* text)
{
    switch (value.type()) {
    case PlistValue::Type::String:
        *text = value.toString();
        return true;
    case PlistValue::Type::Boolean:
        *text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    case PlistValue::Type::Integer:
        *text = QString::number(value.toInteger());
        return true;
    // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as 0.3. Very
    // large or small values come out with an exponent.
    case PlistValue::Type::Real:
        *text = QString::number(value.toReal(), 'g', 15);
        return true;
    default:
        // The output is left untouched here, so callers must test the result before using it.
        return false;
    }
}

QString PathsText(const QString& bundlePath, const QString& destinationPath)
{
    QString text;
    if (!bundlePath.isEmpty())
        GeneralMethods::AppendLine(text, QStringLiteral("App Bundle: ") + GeneralMethods::ShellPath(bundlePath));
    if (!destinationPath.isEmpty())
        GeneralMethods::AppendLine(text, QStringLiteral("Destination: ") + GeneralMethods::ShellPath(destinationPath));
    return text;
}

QString PlistText(const PlistValue& entries)
{
    QString text;
    if (!entries.isDictionary())
        return text;
    for (const QString& key : entries.keys()) {
        QString value;
        if (ScalarText(entries.value(key), &value))
            GeneralMethods::AppendLine(text, key + QLatin1Char('=') + value);
    }
    return text;
}

QString FileTypesText(const PlistValue& documentTypes)
{
    QString text;
    if (!documentTypes.isArray())
        return text;
    for (qsizetype i = 0; i < documentTypes.size(); ++i) {
        const PlistValue entry = documentTypes.at(i);
        if (!entry.isDictionary())
            continue;
        // An entry is never dropped for lacking a field: with only a role, its line is two spaces
        // followed by the role.
        GeneralMethods::AppendLine(text, Field(entry, QStringLiteral("CFBundleTypeName")) + QLatin1Char(' ') +
                                             Field(entry, QStringLiteral("LSHandlerRank")) + QLatin1Char(' ') +
                                             Field(entry, QStringLiteral("CFBundleTypeRole")));
    }
    return text;
}

QString ResourcesText(const PlistValue& resources)
{
    QString text;
    if (!resources.isArray())
        return text;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        const PlistValue path = resources.at(i).value(QStringLiteral("FilePath"));
        // Only text counts here; a number is not converted as it would be in PlistText.
        if (path.isString())
            GeneralMethods::AppendLine(text, path.toString());
    }
    return text;
}

QString EntitlementsText(const PlistValue& entitlements)
{
    return entitlements.isDictionary() ? LinesText(entitlements.keys()) : QString();
}

QString LinesText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        GeneralMethods::AppendLine(text, line);
    return text;
}

QStringList CardTexts(const CardInputs& inputs)
{
    // Position alone tells the texts apart, so an empty text keeps its place and a new order here
    // would put texts on the wrong cards.
    return {PathsText(inputs.BundlePath, inputs.DestinationPath),
            PlistText(inputs.Entries),
            FileTypesText(inputs.DocumentTypes),
            ResourcesText(inputs.Resources),
            EntitlementsText(inputs.Entitlements),
            LinesText(inputs.SignedItems)};
}

QString DisplayText(const QString& cardText)
{
    QString text = cardText;
    // Must run before the replacement, after which the last character would no longer be a
    // carriage return. Two lines, each ended by a return, thus become two lines with one separator
    // between them.
    if (text.endsWith(QChar(13)))
        text.chop(1);
    text.replace(QChar(13), QChar::LineSeparator);
    return text;
}

QString IconFilePath(const QString& packagePath, const PlistValue& entries)
{
    const PlistValue name = entries.value(QStringLiteral("CFBundleIconFile"));
    if (packagePath.isEmpty() || !name.isString())
        return {};
    const QString file = name.toString();
    // The name has to stay a direct child of Icons: a slash or a dot name would point elsewhere,
    // and a null character would end the path early in system calls.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.contains(QLatin1Char('/')) || file.contains(QChar(0)))
        return {};
    // The path is only composed; whether a file exists there is checked in ReadIconPicture.
    return QDir(packagePath).filePath(QStringLiteral("Icons/") + file);
}

QImage ReadIconPicture(const QString& icnsPath, int width)
{
    const QFileInfo info(icnsPath);
    // The size is checked before the file is opened because readAll brings the whole of it into
    // memory.
    if (width <= 0 || !info.isFile() || info.size() > MaxIconFileBytes)
        return {};
    QFile file(icnsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Result<IcnsCodec::Contents> contents = IcnsCodec::Read(file.readAll());
    if (!contents)
        return {};
    QImage best;
    for (const QImage& picture : contents->images) {
        if (picture.isNull())
            continue;
        const bool wideEnough = picture.width() >= width;
        const bool bestWideEnough = !best.isNull() && best.width() >= width;
        // Wide enough beats too narrow; among wide ones the smallest wins, among narrow ones the
        // largest. For a width of 128 and pictures of 16, 32, 512 and 256, best moves through each
        // in turn and ends at 256. Scaling down from the nearest size keeps the most detail.
        if (best.isNull() || (wideEnough && (!bestWideEnough || picture.width() < best.width())) ||
            (!wideEnough && !bestWideEnough && picture.width() > best.width()))
            best = picture;
    }
    if (best.isNull() || best.width() == width)
        return best;
    // The height follows in proportion. A picture narrower than the request is enlarged here.
    return best.scaledToWidth(width, Qt::SmoothTransformation);
}

} // namespace SummaryTexts
