/*
 * Turns a PlistValue tree into the bytes of an XML property list. Write makes one XmlWriter per
 * call, lets document() fill its buffer and then moves the buffer out with take(). The tree is
 * walked twice: estimate() guesses the size so that the buffer can be reserved, then value()
 * recurses through the containers and appends the elements. Strings and keys pass through text(),
 * which escapes them and encodes UTF-16 as UTF-8; numbers and dates are plain ASCII and go through
 * element() unescaped. hasXmlForm decides beforehand what is left out.
 */
#include "support/PlistXmlWriter.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// The XML writer. Text is escaped and encoded in one pass over the UTF-16 units.
class XmlWriter
{
public:
    // Gives the buffer away, so it has to come after document().
    QByteArray take() { return std::move(mOut); }

    void document(const PlistValue& root)
    {
        // One allocation for the usual document: the estimate is close for ASCII text.
        mOut.reserve(static_cast<qsizetype>(256 + estimate(root, 0) * 9 / 8));
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n");
        // value() does not itself reject an invalid date, so its callers ask hasXmlForm first:
        // here and in both container loops.
        if (hasXmlForm(root))
            value(root, 0);
        put("</plist>\n");
    }

private:
    static bool hasXmlForm(const PlistValue& v) { return !v.isNull() && !(v.isDate() && !v.toDate().isValid()); }

    static std::size_t estimate(const PlistValue& v, int indent);

    void put(std::string_view s) { mOut.append(s.data(), static_cast<qsizetype>(s.size())); }
    void tabs(int n) { mOut.append(static_cast<qsizetype>(n), '\t'); }
    // The body is written as given. Text that may hold markup characters has to go through text()
    // instead.
    void element(int indent, std::string_view tag, std::string_view body)
    {
        tabs(indent);
        put("<");
        put(tag);
        put(">");
        put(body);
        put("</");
        put(tag);
        put(">\n");
    }

    // A container with nothing to write is the empty element ("<dict/>"); false then, as there is
    // nothing to close.
    bool open(int indent, std::string_view tag, bool hasContent)
    {
        tabs(indent);
        put("<");
        put(tag);
        put(hasContent ? ">\n" : "/>\n");
        return hasContent;
    }
    void close(int indent, std::string_view tag)
    {
        tabs(indent);
        put("</");
        put(tag);
        put(">\n");
    }

    void value(const PlistValue& v, int indent);
    void text(const QString& s);
    void data(const QByteArray& bytes, int indent);
    void date(const QDateTime& d, int indent);

    // Written in place and handed out as it is, never copied.
    QByteArray mOut;
};

// Bytes the value will take, counting text as one byte per UTF-16 unit.
std::size_t XmlWriter::estimate(const PlistValue& v, int indent)
{
    // The element's tabs and its line feed. The string "abc" at indent 1 counts 2 + 17 for the two
    // tags + 3 = 22 bytes, exactly what value() writes.
    const auto line = static_cast<std::size_t>(indent) + 1;
    switch (v.type()) {
    case PlistValue::Type::Dictionary: {
        std::size_t n = 2 * line + 14;
        const PlistValue::Dict d = v.toDict();
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            n += line + 12 + static_cast<std::size_t>(it.key().size()) + estimate(it.value(), indent + 1);
        return n;
    }
    case PlistValue::Type::Array: {
        std::size_t n = 2 * line + 16;
        for (const PlistValue& item : v.toArray())
            n += estimate(item, indent + 1);
        return n;
    }
    case PlistValue::Type::String:
        return line + 17 + static_cast<std::size_t>(v.toString().size());
    case PlistValue::Type::Data: {
        // Base64 turns each started group of three bytes into four characters: 4 bytes give (4 +
        // 2) / 3 * 4 = 8.
        const auto encoded = static_cast<std::size_t>((v.toData().size() + 2) / 3 * 4);
        return 2 * line + 15 + encoded + encoded / 40 * 9;
    }
    case PlistValue::Type::Boolean:
    case PlistValue::Type::Integer:
    case PlistValue::Type::Real:
    case PlistValue::Type::Date:
    case PlistValue::Type::Null:
        break;
    }
    return line + 40;
}

void XmlWriter::value(const PlistValue& v, int indent)
{
    switch (v.type()) {
    case PlistValue::Type::Dictionary: {
        const PlistValue::Dict d = v.toDict();
        // Asks whether something will be written, not whether the dictionary has entries: one that
        // holds only nulls becomes "<dict/>". The test must match the one in the loop, or the tags
        // would not pair up.
        if (!open(indent, "dict", std::any_of(d.cbegin(), d.cend(), hasXmlForm)))
            return;
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            // The key goes together with its value; a key alone would shift the pairing of all
            // that follows.
            if (!hasXmlForm(it.value()))
                continue;
            tabs(indent + 1);
            put("<key>");
            text(it.key());
            put("</key>\n");
            value(it.value(), indent + 1);
        }
        close(indent, "dict");
        return;
    }
    case PlistValue::Type::Array: {
        const PlistValue::Array a = v.toArray();
        if (!open(indent, "array", std::any_of(a.cbegin(), a.cend(), hasXmlForm)))
            return;
        for (const PlistValue& item : a) {
            if (hasXmlForm(item))
                value(item, indent + 1);
        }
        close(indent, "array");
        return;
    }
    case PlistValue::Type::String:
        tabs(indent);
        put("<string>");
        text(v.toString());
        put("</string>\n");
        return;
    case PlistValue::Type::Boolean:
        tabs(indent);
        put(v.toBool() ? "<true/>\n" : "<false/>\n");
        return;
    case PlistValue::Type::Integer: {
        // A 64-bit integer needs at most 20 characters with its sign, so to_chars has room. It
        // writes no terminating zero, hence the length taken from r.ptr.
        char buf[24];
        const auto r = v.isUnsignedOnly() ? std::to_chars(buf, buf + sizeof buf, v.toUnsigned())
                                          : std::to_chars(buf, buf + sizeof buf, v.toInteger());
        element(indent, "integer", std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
        return;
    }
    case PlistValue::Type::Real: {
        const double r = v.toReal();
        // Only NaN differs from itself. NaN and the infinities are spelled out here because
        // to_chars would write an infinity as "inf".
        if (r != r) {
            element(indent, "real", "nan");
        } else if (r == std::numeric_limits<double>::infinity()) {
            element(indent, "real", "+infinity");
        } else if (r == -std::numeric_limits<double>::infinity()) {
            element(indent, "real", "-infinity");
        } else {
            // 17 significant digits read back as the same double.
            char buf[40];
            const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::general, 17);
            element(indent, "real", std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
        }
        return;
    }
    case PlistValue::Type::Date:
        date(v.toDate(), indent);
        return;
    case PlistValue::Type::Data:
        data(v.toData(), indent);
        return;
    case PlistValue::Type::Null:
        return;
    }
}

// Appends s with markup characters escaped. The buffer is first stretched to the worst case, so
// the loop can write through a raw pointer without checking for room, and is cut back at the end.
void XmlWriter::text(const QString& s)
{
    // Worst case: every unit becomes a five-byte reference such as "&amp;". Growing a QByteArray
    // leaves the new bytes unset and shrinking it keeps its capacity, so this costs no copy.
    const qsizetype start = mOut.size();
    const qsizetype worst = start + s.size() * 5;
    // At least doubling keeps many short strings from each causing a reallocation. With capacity
    // 1000, size 990 and ten units, 1040 bytes are needed and 2000 reserved.
    if (worst > mOut.capacity())
        mOut.reserve(std::max(worst, mOut.capacity() * 2));
    mOut.resize(worst);
    // Taken after the resize, which may have moved the buffer.
    char* out = mOut.data() + start;
    const auto* in = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = in + s.size();
    const auto copy = [&out](std::string_view ref) {
        std::memcpy(out, ref.data(), ref.size());
        out += ref.size();
    };
    while (in < end) {
        const char16_t c = *in++;
        if (c < 0x80) {
            switch (c) {
            case u'&':
                copy("&amp;");
                break;
            case u'<':
                copy("&lt;");
                break;
            case u'>':
                copy("&gt;");
                break;
            case u'\r': // an XML reader would turn a bare CR into LF
                copy("&#13;");
                break;
            default:
                *out++ = static_cast<char>(c);
            }
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
            // Consumes the second unit of the pair too. D83D DE00 is U+1F600 and becomes F0 9F 98
            // 80.
            const char32_t u = QChar::surrogateToUcs4(c, *in++);
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A surrogate without its partner has no UTF-8 form, so U+FFFD (EF BF BD) takes its
            // place.
            const char16_t u = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c;
            *out++ = static_cast<char>(0xE0 | (u >> 12));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    mOut.resize(out - mOut.data());
}

// Base64 in lines whose length shrinks by eight for each level of indentation (at most eight
// levels count), each line indented like the element, as the platform writes it.
void XmlWriter::data(const QByteArray& bytes, int indent)
{
    tabs(indent);
    put("<data>\n");
    // The cap keeps the line length at 12 or more; without it, indent 10 would give a negative
    // length and the loop would never advance to the end. The tags themselves keep the full
    // indent.
    const int lineIndent = std::min(indent, 8);
    // At indent 1 a line holds 68 characters, so 75 bytes, encoded as 100 characters, fill one
    // line of 68 and one of 32.
    const qsizetype lineLength = 76 - 8 * lineIndent;
    const QByteArray encoded = bytes.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += lineLength) {
        tabs(lineIndent);
        mOut.append(encoded.constData() + at, std::min(lineLength, encoded.size() - at));
        put("\n");
    }
    tabs(indent);
    put("</data>\n");
}

void XmlWriter::date(const QDateTime& d, int indent)
{
    // The format ends in a literal Z, so the time must be UTC: 14:30 at two hours east is written
    // as 12:30:00Z. Fractions of a second are dropped.
    const QDateTime utc = d.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(), day.day(),
                                time.hour(), time.minute(), time.second());
    // snprintf answers a negative number on error and the full length when it had to cut, so the
    // count is held to what buf can contain.
    element(indent, "date", std::string_view(buf, static_cast<std::size_t>(std::clamp(n, 0, 39))));
}

} // namespace

namespace PlistXmlWriter {

QByteArray Write(const PlistValue& root)
{
    XmlWriter writer;
    writer.document(root);
    return writer.take();
}

} // namespace PlistXmlWriter
