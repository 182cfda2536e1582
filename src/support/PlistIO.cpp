/*
 * Reads and writes property lists, choosing the parser by the leading bytes and handing outcomes
 * back as Result or Status. ReadPlistFile loads the whole file and passes it to ReadPlistData;
 * writing builds the XML in memory first and gives the finished bytes to AtomicFile. A parser's
 * message is wrapped once more on the file path, so that it goes out together with the path.
 */
#include "support/PlistIO.h"

#include "platform/FileFaults.h"
#include "support/AtomicFile.h"
#include "support/BinaryPlistReader.h"
#include "support/PlistXmlReader.h"
#include "support/PlistXmlWriter.h"

#include <QFile>

#include <cstring>
#include <string_view>

namespace {

QString fileFailure(const char* verb, const QString& path, QString why)
{
    return AtomicFile::Failure(verb, path, std::move(why));
}

} // namespace

namespace PlistIO {

Result<PlistValue> ReadPlistData(const QByteArray& bytes)
{
    const std::string_view input(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Input of no bytes or of whitespace alone gets its own message instead of a parser's.
    if (input.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Result<PlistValue>::failure(QStringLiteral("The property list is empty."));
    if (!input.starts_with("bplist"))
        return PlistXmlReader::Read(input, MaxNesting);

    // A few times the size of the file is plenty for any list whose objects are not shared over
    // and over.
    return BinaryPlistReader::Read(input, MaxNesting, 4 * input.size() + 65536);
}

Result<PlistValue> ReadPlistFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<PlistValue>::failure(fileFailure("read", path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails partway, so the error state has to be
    // checked before parsing.
    if (file.error() != QFileDevice::NoError)
        return Result<PlistValue>::failure(fileFailure("read", path, file.errorString()));
    Result<PlistValue> r = ReadPlistData(bytes);
    if (!r)
        return Result<PlistValue>::failure(fileFailure("read", path, r.error()));
    return r;
}

QByteArray WriteXml(const PlistValue& v)
{
    return PlistXmlWriter::Write(v);
}

Status WritePlistFile(const QString& path, const PlistValue& v)
{
    if (v.isNull())
        return Status::failure(fileFailure("write", path, QStringLiteral("There is no value to write.")));
    // A nonzero result is taken as an errno value and ends the write before AtomicFile is called.
    if (const int injected = FileFaults::Injected(FileFaults::Operation::WriteFile, path))
        return Status::failure(fileFailure("write", path, QString::fromLocal8Bit(std::strerror(injected))));
    return AtomicFile::Write(path, PlistXmlWriter::Write(v));
}

} // namespace PlistIO
