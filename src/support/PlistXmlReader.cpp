/*
 * Parses an XML property list into a PlistValue in one forward pass. A Reader moves a cursor
 * through the caller's bytes: document() checks what surrounds the value, readTree() builds it tag
 * by tag, readScalar() and readText() take an element's content, and the parse functions turn that
 * text into typed values. Failure travels up as false, with the message and position left in the
 * Reader. Tag names and plain text are views into the input, which has to outlive the Reader; the
 * finished value owns its data.
 */
#include "support/PlistXmlReader.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One parsed tag. The name points into the input and is no copy. At most one of the two flags is
// set, since readTag looks for the self-closing form only in a tag that is not a closing one.
struct Tag
{
    std::string_view name;
    bool closing = false;
    bool empty = false; // <name/>
};

// A container being filled while the reader walks down the document.
struct Frame
{
    bool isDict = false;
    PlistValue::Dict dict;
    PlistValue::Array array;
    QString key;
    // True from a key element until its value is stored. It is a flag of its own because an empty
    // key is a valid key.
    bool haveKey = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII only, and without '!' or '?', so that a DOCTYPE in the wrong place is reported as a
// missing element name.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Encodes one code point in one to four bytes, six bits to each continuation byte: U+20AC becomes
// E2 82 AC. The range is not checked here; decodeReference has already refused surrogates and
// values above 0x10FFFF.
void appendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The text of a string or key. QString::fromUtf8 would drop a leading U+FEFF, taking it for a
// byte-order mark; inside an element it is a character of the text.
QString textValue(std::string_view s)
{
    QString leading;
    // A loop, because fromUtf8 would drop the next mark in turn once the first is taken off.
    while (s.starts_with("\xEF\xBB\xBF")) {
        leading += QChar(0xFEFF);
        s.remove_prefix(3);
    }
    return leading + QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// For messages: what the document says, shortened.
QString quoted(std::string_view s)
{
    constexpr std::size_t shown = 40;
    QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(std::min(s.size(), shown)));
    if (s.size() > shown)
        text += QStringLiteral("…");
    return QStringLiteral("“%1”").arg(text);
}

QString element(std::string_view name)
{
    return QStringLiteral("<%1>").arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Decimal, or hexadecimal after "0x", with an optional sign. Values above the signed range stay
// integers (unsigned), as property lists allow.
bool parseInteger(std::string_view s, PlistValue& out)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.front() == '-' || s.front() == '+')
        return false;
    std::uint64_t magnitude = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // from_chars stops at the first character it can't use, so the end pointer has to be compared
    // as well to refuse "12a". A number above 18446744073709551615 comes back with an error code.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    constexpr auto signedMax = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    if (negative) {
        // The negative side reaches one further than the positive. For -9223372036854775808 the
        // magnitude is 2^63, which does not fit in qint64 before negation, so the minimum is given
        // directly.
        if (magnitude > signedMax + 1)
            return false;
        out = PlistValue::integer(magnitude == signedMax + 1 ? std::numeric_limits<qint64>::min()
                                                             : -static_cast<qint64>(magnitude));
    } else {
        out = PlistValue::unsignedInteger(magnitude);
    }
    return true;
}

bool parseReal(std::string_view s, PlistValue& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return false;
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    out = PlistValue::real(d);
    return true;
}

// "2024-05-06T07:08:09Z", optionally with a fraction of a second.
bool parseDate(std::string_view s, PlistValue& out)
{
    // The size test comes first, since the fixed positions after it need at least 20 characters.
    // The separators have fixed places and the last character must be Z, so a numeric time zone
    // offset is refused.
    if (s.size() < 20 || s.back() != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return false;
    const auto field = [&s](std::size_t at, std::size_t length, int& value) {
        const auto r = std::from_chars(s.data() + at, s.data() + at + length, value);
        // from_chars takes a minus sign for a signed int, which would let "-5" pass as a
        // two-character field.
        return r.ec == std::errc() && r.ptr == s.data() + at + length && s[at] != '-' && s[at] != '+';
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
        !field(14, 2, minute) || !field(17, 2, second))
        return false;
    if (s.size() > 20) {
        const std::string_view fraction = s.substr(19, s.size() - 20);
        if (fraction.size() < 2 || fraction.front() != '.')
            return false;
        // Digits past the third are checked but dropped, and missing ones are filled with zeros:
        // ".5" gives 5, then 50, then 500 milliseconds.
        for (std::size_t i = 1; i < fraction.size(); ++i) {
            if (fraction[i] < '0' || fraction[i] > '9')
                return false;
            if (i <= 3)
                msec = msec * 10 + (fraction[i] - '0');
        }
        for (std::size_t i = fraction.size(); i <= 3; ++i)
            msec *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // So far the fields were checked for form alone; the 31st of February or a second of 60 is
    // caught here.
    if (!date.isValid() || !time.isValid())
        return false;
    out = PlistValue::date(QDateTime(date, time, Qt::UTC));
    return true;
}

bool parseData(std::string_view s, PlistValue& out)
{
    QByteArray compact;
    compact.reserve(static_cast<qsizetype>(s.size()));
    for (const char c : s) {
        if (!isSpace(c))
            compact.append(c);
    }
    // One character past a whole group carries fewer than eight bits: no byte can end there.
    if (compact.size() % 4 == 1)
        return false;
    // By default Qt skips characters outside the Base64 alphabet; with this option they make the
    // decoding fail, so damaged data is reported. That strictness is why whitespace was taken out
    // first.
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = PlistValue::data(*decoded);
    return true;
}

// A single-use parser: read() runs once over the input given to the constructor, as nothing resets
// the cursor. Between steps mP stands at the first unread byte. The parsing methods return true
// with mP past what they took, or false with mError set, so a caller that sees false just passes
// it on.
class Reader
{
public:
    Reader(std::string_view xml, int maxNesting)
        : mBegin(xml.data()), mP(xml.data()), mEnd(xml.data() + xml.size()), mMaxNesting(maxNesting)
    {}

    Result<PlistValue> read()
    {
        PlistValue root;
        if (document(root))
            return root;
        // No position means that the message is a full sentence of its own, as for nesting that is
        // too deep.
        if (!mErrorAt)
            return Result<PlistValue>::failure(mError);
        const auto line = std::count(mBegin, mErrorAt, '\n') + 1;
        return Result<PlistValue>::failure(
            QStringLiteral("The property list is damaged at line %1: %2.").arg(line).arg(mError));
    }

private:
    // Returns false so that callers can record the error and leave in one statement. The reported
    // line comes from the cursor, so where mP stands at the call decides what the user is told.
    bool fail(const QString& what)
    {
        mError = what;
        mErrorAt = std::min(mP, mEnd);
        return false;
    }
    bool at(std::string_view s) const
    {
        return static_cast<std::size_t>(mEnd - mP) >= s.size() && std::memcmp(mP, s.data(), s.size()) == 0;
    }
    // Moves past the next occurrence of s.
    bool skipPast(std::string_view s, const QString& unclosed)
    {
        // On failure mP stays put, so the reported line is where the unclosed part starts and not
        // the end of the document.
        const std::string_view rest(mP, static_cast<std::size_t>(mEnd - mP));
        const std::size_t found = rest.find(s);
        if (found == std::string_view::npos)
            return fail(unclosed);
        mP += found + s.size();
        return true;
    }
    void skipSpace()
    {
        while (mP < mEnd && isSpace(*mP))
            ++mP;
    }

    bool document(PlistValue& root);
    bool skipMisc(bool prolog);
    bool skipDeclaration();
    bool readTag(Tag& tag);
    bool nextTag(Tag& tag, std::string_view inside);
    bool readText(std::string_view name, std::string_view& text);
    bool decodeReference();
    bool readScalar(const Tag& tag, PlistValue& out);
    bool readTree(Tag tag, PlistValue& out);

    const char* mBegin;
    const char* mP;
    const char* mEnd;
    int mMaxNesting;
    std::string mScratch; // text that needed decoding
    QString mError;
    const char* mErrorAt = nullptr;
};

bool Reader::document(PlistValue& root)
{
    if (at("\xEF\xBB\xBF"))
        mP += 3;
    Tag tag;
    if (!skipMisc(true) || !readTag(tag))
        return false;
    // The plist wrapper is optional: a bare value element may be the root. A closing tag named
    // plist falls to the other branch and is refused there.
    const bool wrapped = tag.name == "plist" && !tag.closing;
    if (wrapped) {
        if (tag.empty)
            return fail(QStringLiteral("the property list holds no value"));
        if (!nextTag(tag, "plist"))
            return false;
        if (tag.closing)
            return fail(QStringLiteral("the property list holds no value"));
    } else {
        static constexpr std::string_view values[] = {"dict", "array", "string", "integer", "real",
                                                      "true", "false", "date",   "data"};
        if (tag.closing || std::find(std::begin(values), std::end(values), tag.name) == std::end(values))
            return fail(
                QStringLiteral("the document is not a property list (its root element is %1)").arg(element(tag.name)));
    }
    if (!readTree(tag, root))
        return false;
    if (wrapped) {
        // readTree stops right after the value, so the next tag has to be the closing plist;
        // another tag is reported as a second value.
        if (!nextTag(tag, "plist"))
            return false;
        if (!tag.closing || tag.name != "plist")
            return fail(QStringLiteral("<plist> holds more than one value"));
    }
    if (!skipMisc(false))
        return false;
    if (mP != mEnd)
        return fail(QStringLiteral("there is more after the property list"));
    return true;
}

// Whitespace, comments and processing instructions; in the prolog also the DOCTYPE.
bool Reader::skipMisc(bool prolog)
{
    for (;;) {
        skipSpace();
        if (at("<!--")) {
            if (!skipPast("-->", QStringLiteral("a comment is not closed")))
                return false;
        } else if (at("<?")) {
            if (!skipPast("?>", QStringLiteral("a processing instruction is not closed")))
                return false;
        } else if (prolog && at("<!DOCTYPE")) {
            if (!skipDeclaration())
                return false;
        } else {
            return true;
        }
    }
}

// Past <!DOCTYPE ...>, whose internal subset and quoted strings may hold '>'.
bool Reader::skipDeclaration()
{
    int brackets = 0;
    char quote = 0;
    // A '>' counts as the end only outside quotes and brackets, so one that closes a declaration
    // inside [...] is passed over. Such declarations are not stored: an entity defined there is
    // still unknown to decodeReference.
    for (const char* q = mP + 2; q < mEnd; ++q) {
        const char c = *q;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            mP = q + 1;
            return true;
        }
    }
    return fail(QStringLiteral("the DOCTYPE is not closed"));
}

// Reads one tag, from its opening bracket to just past its closing one. After the name, each pass
// of the loop skips whitespace and then either ends the tag or takes one attribute: a name, an
// equals sign and a quoted value.
bool Reader::readTag(Tag& tag)
{
    if (mP >= mEnd)
        return fail(QStringLiteral("the document ends too early"));
    if (*mP != '<')
        return fail(QStringLiteral("text stands where an element was expected"));
    ++mP;
    tag = {};
    tag.closing = mP < mEnd && *mP == '/';
    if (tag.closing)
        ++mP;
    const char* name = mP;
    while (mP < mEnd && isNameChar(*mP))
        ++mP;
    if (mP == name)
        return fail(QStringLiteral("an element name is missing"));
    tag.name = std::string_view(name, static_cast<std::size_t>(mP - name));
    for (;;) {
        skipSpace();
        if (mP >= mEnd)
            return fail(QStringLiteral("the document ends inside the tag %1").arg(element(tag.name)));
        if (*mP == '>') {
            ++mP;
            return true;
        }
        if (!tag.closing && at("/>")) {
            tag.empty = true;
            mP += 2;
            return true;
        }
        // An attribute, such as the version of <plist>: checked for form, otherwise ignored.
        const char* attribute = mP;
        while (mP < mEnd && isNameChar(*mP))
            ++mP;
        // A closing tag may have whitespace after its name but no attributes.
        if (tag.closing || mP == attribute)
            return fail(QStringLiteral("the tag %1 is malformed").arg(element(tag.name)));
        skipSpace();
        if (mP >= mEnd || *mP != '=')
            return fail(QStringLiteral("the tag %1 is malformed").arg(element(tag.name)));
        ++mP;
        skipSpace();
        if (mP >= mEnd || (*mP != '"' && *mP != '\''))
            return fail(QStringLiteral("the tag %1 is malformed").arg(element(tag.name)));
        const char quote = *mP++;
        // Searching for the same quote lets the value hold '>' and the other kind of quote.
        const void* close = std::memchr(mP, quote, static_cast<std::size_t>(mEnd - mP));
        if (!close)
            return fail(QStringLiteral("the tag %1 is malformed").arg(element(tag.name)));
        mP = static_cast<const char*>(close) + 1;
    }
}

// The next tag after whitespace and comments; text there is an error.
bool Reader::nextTag(Tag& tag, std::string_view inside)
{
    if (!skipMisc(false))
        return false;
    if (mP >= mEnd)
        return fail(QStringLiteral("the document ends inside %1").arg(element(inside)));
    return readTag(tag);
}

// The text of an element up to its closing tag, with references and CDATA sections resolved.
bool Reader::readText(std::string_view name, std::string_view& text)
{
    const char* start = mP;
    const auto* lt = static_cast<const char*>(std::memchr(mP, '<', static_cast<std::size_t>(mEnd - mP)));
    if (!lt)
        return fail(QStringLiteral("%1 is not closed").arg(element(name)));
    mP = lt;
    // The common case needs no copy: text without references that runs straight to a closing tag
    // is returned as a view of the input. Otherwise the element is read again from its start into
    // mScratch.
    if (!std::memchr(start, '&', static_cast<std::size_t>(lt - start)) && at("</")) {
        text = std::string_view(start, static_cast<std::size_t>(lt - start));
    } else {
        mP = start;
        mScratch.clear();
        for (;;) {
            const char* q = mP;
            while (q < mEnd && *q != '<' && *q != '&')
                ++q;
            mScratch.append(mP, static_cast<std::size_t>(q - mP));
            mP = q;
            if (mP >= mEnd)
                return fail(QStringLiteral("%1 is not closed").arg(element(name)));
            if (*mP == '&') {
                if (!decodeReference())
                    return false;
            } else if (at("<![CDATA[")) {
                const char* body = mP + 9;
                mP = body;
                if (!skipPast("]]>", QStringLiteral("a CDATA section is not closed")))
                    return false;
                // mP is now past the three-character end mark, so the body ends three bytes back.
                // It is copied as it stands: an ampersand in it starts no reference.
                mScratch.append(body, static_cast<std::size_t>(mP - 3 - body));
            } else if (at("<!--")) {
                if (!skipPast("-->", QStringLiteral("a comment is not closed")))
                    return false;
            } else if (at("</")) {
                break;
            } else {
                return fail(QStringLiteral("%1 holds an element where text was expected").arg(element(name)));
            }
        }
        // The view points into mScratch and holds until the next element that needs decoding, so
        // callers have to convert it before they read on.
        text = mScratch;
    }
    Tag close;
    if (!readTag(close))
        return false;
    if (!close.closing || close.name != name)
        return fail(
            QStringLiteral("%1 is closed by </%2>")
                .arg(element(name), QString::fromUtf8(close.name.data(), static_cast<qsizetype>(close.name.size()))));
    return true;
}

bool Reader::decodeReference()
{
    // A reference has to end within 32 bytes, counted from its ampersand, which keeps a stray
    // ampersand from being paired with a semicolon far on.
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(mEnd - mP), 32);
    const auto* semicolon = static_cast<const char*>(std::memchr(mP, ';', room));
    if (!semicolon)
        return fail(QStringLiteral("a character reference is not closed"));
    const std::string_view ref(mP + 1, static_cast<std::size_t>(semicolon - mP - 1));
    if (ref == "lt") {
        mScratch += '<';
    } else if (ref == "gt") {
        mScratch += '>';
    } else if (ref == "amp") {
        mScratch += '&';
    } else if (ref == "quot") {
        mScratch += '"';
    } else if (ref == "apos") {
        mScratch += '\'';
    } else {
        // "#x41" is read in base 16 and "#65" in base 10; both give "A". An uppercase X is not
        // taken as hexadecimal and fails as a decimal digit.
        const bool hex = ref.size() > 1 && ref[0] == '#' && ref[1] == 'x';
        const std::string_view digits = ref.substr(std::min<std::size_t>(ref.size(), hex ? 2 : 1));
        std::uint32_t code = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // Zero, the surrogate range and values above 0x10FFFF are refused, and so are named
        // entities other than the five above. A number too large for 32 bits fails through the
        // error code.
        const bool valid = !ref.empty() && ref[0] == '#' && !digits.empty() && r.ec == std::errc() &&
                           r.ptr == digits.data() + digits.size() && code != 0 && code <= 0x10FFFF &&
                           !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid)
            return fail(QStringLiteral("the reference %1 is not known").arg(quoted({mP, ref.size() + 2})));
        appendUtf8(mScratch, code);
    }
    mP = semicolon + 1;
    return true;
}

bool Reader::readScalar(const Tag& tag, PlistValue& out)
{
    const std::string_view name = tag.name;
    if (name == "dict" || name == "array") { // only <dict/> and <array/> come here
        out = name == "dict" ? PlistValue::dictionary() : PlistValue::array();
        return true;
    }
    const bool known = name == "string" || name == "integer" || name == "real" || name == "date" || name == "data" ||
                       name == "true" || name == "false";
    if (!known)
        return fail(QStringLiteral("the element %1 is not a property-list value").arg(element(name)));
    std::string_view text;
    // A self-closing element leaves text empty: that is a valid string, data, true or false, but
    // no integer, real or date.
    if (!tag.empty && !readText(name, text))
        return false;
    if (name == "string") {
        // Strings keep their surrounding whitespace; the other kinds are trimmed below.
        out = PlistValue::string(textValue(text));
        return true;
    }
    const std::string_view value = trimmed(text);
    bool ok = false;
    if (name == "true" || name == "false") {
        ok = value.empty();
        out = PlistValue::boolean(name == "true");
    } else if (name == "integer") {
        ok = parseInteger(value, out);
    } else if (name == "real") {
        ok = parseReal(value, out);
    } else if (name == "date") {
        ok = parseDate(value, out);
    } else {
        ok = parseData(value, out);
    }
    if (!ok)
        return fail(QStringLiteral("%1 holds %2, which is not a valid value").arg(element(name), quoted(value)));
    return true;
}

// Reads the value that tag opens, containers included, with a stack of its own rather than
// recursion, so that depth costs no machine stack.
bool Reader::readTree(Tag tag, PlistValue& out)
{
    // Holds the containers still open, outermost first. Each pass of the loop handles one tag: an
    // opening container is pushed, a closing one is popped and becomes a value, and a finished
    // value goes into the container on top or, with none open, is the result.
    std::vector<Frame> stack;
    for (;;) {
        PlistValue value;
        bool haveValue = false;
        if (tag.closing) {
            if (stack.empty())
                return fail(QStringLiteral("%1 closes nothing").arg(element(tag.name)));
            Frame& top = stack.back();
            if (tag.name != (top.isDict ? std::string_view("dict") : std::string_view("array")))
                return fail(QStringLiteral("%1 is closed by </%2>")
                                .arg(QLatin1String(top.isDict ? "<dict>" : "<array>"),
                                     QString::fromUtf8(tag.name.data(), static_cast<qsizetype>(tag.name.size()))));
            if (top.haveKey)
                return fail(QStringLiteral("the key “%1” has no value").arg(top.key));
            // The content is moved out before the pop destroys the frame that top refers to.
            value = top.isDict ? PlistValue::dictionary(std::move(top.dict)) : PlistValue::array(std::move(top.array));
            stack.pop_back();
            haveValue = true;
        } else if (tag.name == "key") {
            if (stack.empty() || !stack.back().isDict)
                return fail(QStringLiteral("a <key> stands outside a dictionary"));
            if (stack.back().haveKey)
                return fail(QStringLiteral("the key “%1” has no value").arg(stack.back().key));
            std::string_view text;
            if (!tag.empty && !readText("key", text))
                return false;
            stack.back().key = textValue(text);
            stack.back().haveKey = true;
        } else {
            if (!stack.empty() && stack.back().isDict && !stack.back().haveKey)
                return fail(QStringLiteral("a value in a dictionary has no key"));
            // Self-closing containers go to readScalar: no closing tag follows that would pop
            // their frame. They do not count toward the nesting limit.
            if ((tag.name == "dict" || tag.name == "array") && !tag.empty) {
                // With a limit of 512, the 513th container open at once is refused. The message is
                // a whole sentence, so the position is cleared to keep read() from wrapping it.
                if (stack.size() >= static_cast<std::size_t>(mMaxNesting)) {
                    mErrorAt = nullptr;
                    mError = QStringLiteral("The property list is nested too deeply.");
                    return false;
                }
                stack.emplace_back().isDict = tag.name == "dict";
            } else {
                if (!readScalar(tag, value))
                    return false;
                haveValue = true;
            }
        }
        if (haveValue) {
            if (stack.empty()) {
                out = std::move(value);
                return true;
            }
            // A dictionary's haveKey stays set while a container nested in it is read, so the key
            // is still waiting here. A key that occurs twice keeps its last value.
            Frame& top = stack.back();
            if (top.isDict) {
                // Keys mostly come in sorted order, which makes the end the right place.
                top.dict.insert(top.dict.cend(), top.key, value);
                top.haveKey = false;
            } else {
                top.array.append(std::move(value));
            }
        }
        // The stack can't be empty here: a value finished with no container open has returned, and
        // a key outside a dictionary has failed.
        if (!nextTag(tag, stack.back().isDict ? "dict" : "array"))
            return false;
    }
}

} // namespace

namespace PlistXmlReader {

Result<PlistValue> Read(std::string_view xml, int maxNesting)
{
    return Reader(xml, maxNesting).read();
}

} // namespace PlistXmlReader
