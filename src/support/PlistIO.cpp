#include "support/PlistIO.h"

#include "platform/FileFaults.h"
#include "support/AtomicFile.h"
#include "support/BinaryPlistCheck.h"
#include "support/PlistXmlReader.h"
#include "support/PlistXmlWriter.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr qint64 ReferenceDateMSecs = 978307200LL * 1000;

struct PlistFree
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

struct MallocFree
{
    void operator()(void* p) const { std::free(p); }
};

// libplist keeps integers in one unsigned 64-bit field and marks the values above the signed range
// only internally; its XML form shows the mark as the sign.
bool isNegativeInteger(plist_t node)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    const bool negative = xml && std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
    plist_to_xml_free(xml);
    return negative;
}

PlistValue integerValue(plist_t node)
{
    uint64_t u = 0;
    plist_get_uint_val(node, &u);
    if (u <= static_cast<uint64_t>(std::numeric_limits<qint64>::max()) || isNegativeInteger(node))
        return PlistValue::integer(static_cast<qint64>(u));
    return PlistValue::unsignedInteger(u);
}

PlistValue dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    return PlistValue::date(
        QDateTime::fromMSecsSinceEpoch(ReferenceDateMSecs + seconds * 1000LL + micros / 1000, Qt::UTC));
}

// A value without elements; null for a node without a value (PLIST_NONE).
PlistValue scalarValue(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue::boolean(b != 0);
    }
    case PLIST_UINT:
        return integerValue(node);
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return PlistValue::real(r);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return PlistValue::string(s ? QString::fromUtf8(s, static_cast<qsizetype>(length)) : QString());
    }
    case PLIST_DATE:
        return dateValue(node);
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PlistValue::data(QByteArray(bytes, bytes ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return PlistValue::dictionary({{QStringLiteral("CF$UID"), PlistValue::integer(static_cast<qint64>(uid))}});
    }
    default:
        return {};
    }
}

// Converts a libplist tree; false when it nests deeper than the limit. Nodes without a value are
// left out of their container.
bool convert(plist_t node, int depth, PlistValue& out)
{
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        if (depth >= PlistIO::MaxNesting)
            return false;
        PlistValue::Array a;
        a.reserve(plist_array_get_size(node));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        const std::unique_ptr<void, MallocFree> iterHolder(iter);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            PlistValue v;
            if (!convert(item, depth + 1, v))
                return false;
            if (!v.isNull())
                a.append(std::move(v));
        }
        out = PlistValue::array(std::move(a));
        return true;
    }
    case PLIST_DICT: {
        if (depth >= PlistIO::MaxNesting)
            return false;
        PlistValue::Dict d;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        const std::unique_ptr<void, MallocFree> iterHolder(iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            const std::unique_ptr<char, MallocFree> keyHolder(key);
            if (!item)
                break;
            PlistValue v;
            if (!convert(item, depth + 1, v))
                return false;
            // Keys mostly arrive in sorted order, which makes the end the right place to insert.
            if (!v.isNull())
                d.insert(d.cend(), QString::fromUtf8(key ? key : ""), std::move(v));
        }
        out = PlistValue::dictionary(std::move(d));
        return true;
    }
    default:
        out = scalarValue(node);
        return true;
    }
}

QString fileFailure(const char* verb, const QString& path, QString why)
{
    return AtomicFile::Failure(verb, path, std::move(why));
}

} // namespace

namespace PlistIO {

Result<PlistValue> ReadPlistData(const QByteArray& bytes)
{
    const std::string_view input(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (input.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Result<PlistValue>::failure(QStringLiteral("The property list is empty."));
    if (!input.starts_with("bplist"))
        return PlistXmlReader::Read(input, MaxNesting);

    if (input.size() > std::numeric_limits<uint32_t>::max())
        return Result<PlistValue>::failure(QStringLiteral("The property list is too large."));
    // libplist's nodes take far more room than the bytes they come from; a few times the size of
    // the file is plenty for any list whose objects are not shared over and over.
    const Status shape = BinaryPlistCheck::Check(input.data(), input.size(), MaxNesting, 4 * input.size() + 65536);
    if (!shape)
        return Result<PlistValue>::failure(shape.error());
    plist_t root = nullptr;
    plist_from_bin(input.data(), static_cast<uint32_t>(input.size()), &root);
    const PlistHolder holder(root);
    if (!root)
        return Result<PlistValue>::failure(QStringLiteral("The binary property list is damaged."));
    PlistValue value;
    if (!convert(root, 0, value))
        return Result<PlistValue>::failure(QStringLiteral("The property list is nested too deeply."));
    if (value.isNull())
        return Result<PlistValue>::failure(QStringLiteral("The property list holds no value."));
    return value;
}

Result<PlistValue> ReadPlistFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<PlistValue>::failure(fileFailure("read", path, file.errorString()));
    const QByteArray bytes = file.readAll();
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
    if (const int injected = FileFaults::Injected(FileFaults::Operation::WriteFile, path))
        return Status::failure(fileFailure("write", path, QString::fromLocal8Bit(std::strerror(injected))));
    return AtomicFile::Write(path, PlistXmlWriter::Write(v));
}

} // namespace PlistIO
