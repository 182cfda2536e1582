/*
 * Tests reading and writing property lists: XML in both directions, the binary form for reading,
 * and the file functions around them. ReadPlistData takes either form and returns a value or a
 * message, so most tests build bytes, read them and compare the value tree. XML input is written
 * out in the tests or made by WriteXml. Binary input comes from libplist, or from a small builder
 * where a test needs objects in an exact shape. Further tests cover damaged input, limits on depth
 * and size, and how numbers convert at the edges of the integer range.
 */
#include "support/PlistIO.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace {

QString dataPath(const QString& relative)
{
    return QStringLiteral(KESTREL_TEST_DATA "/") + relative;
}

PlistValue str(const char* s)
{
    return PlistValue::string(QString::fromUtf8(s));
}

// Byte i holds i * 7 modulo 256, so byte 36 is 252 and byte 37 wraps to 3. No value repeats within
// 256 bytes, so a lost or swapped Base64 line changes the result.
QByteArray bytes(int count)
{
    QByteArray b(count, '\0');
    for (int i = 0; i < count; ++i)
        b[i] = static_cast<char>(i * 7);
    return b;
}

// Every kind of value, text that needs escaping, data at three depths (the line length of base64
// depends on the depth), keys whose sorted order differs from the order they were added in.
PlistValue sampleDocument()
{
    PlistValue::Dict nested;
    nested.insert(QStringLiteral("Data"), PlistValue::data(bytes(100)));
    nested.insert(QStringLiteral("Empty"), PlistValue::dictionary());

    PlistValue::Dict root;
    root.insert(QStringLiteral("b"), PlistValue::boolean(false));
    root.insert(QStringLiteral("a"), PlistValue::boolean(true));
    // This key differs from "b" above only in case, and both must survive as separate entries.
    root.insert(QStringLiteral("B"), PlistValue::integer(-42));
    root.insert(QStringLiteral("Big"), PlistValue::integer(std::numeric_limits<qint64>::max()));
    // The magnitude of this value, 9223372036854775808, does not fit a qint64. A reader that
    // parses the digits first and applies the sign afterwards meets its edge case here.
    root.insert(QStringLiteral("Small"), PlistValue::integer(std::numeric_limits<qint64>::min()));
    root.insert(QStringLiteral("Text"), str("Fish & Chips <tasty> \"quoted\" 'single'\rnext line\n\ttab"));
    root.insert(QStringLiteral("Unicode"), str("Gr\u00fc\u00dfe \u2014 \U0001F600"));
    root.insert(QStringLiteral("EmptyString"), PlistValue::string(QString()));
    // The list mixes values that have no exact binary form, such as 0.1, with whole, very small
    // and very large ones and both infinities. The written text must carry enough digits to read
    // back as the same double.
    root.insert(QStringLiteral("Reals"),
                PlistValue::array({PlistValue::real(0.1), PlistValue::real(1.0), PlistValue::real(-2.5e-7),
                                   PlistValue::real(1e300), PlistValue::real(std::numeric_limits<double>::infinity()),
                                   PlistValue::real(-std::numeric_limits<double>::infinity())}));
    root.insert(QStringLiteral("When"), PlistValue::date(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)));
    // The literal macro takes its length from the array, so the leading zero byte is kept. Built
    // from a plain char pointer, the data would end at that byte and be empty.
    root.insert(QStringLiteral("Short"), PlistValue::data(QByteArrayLiteral("\x00\x01\x02")));
    root.insert(QStringLiteral("NoBytes"), PlistValue::data(QByteArray()));
    root.insert(QStringLiteral("Long"), PlistValue::data(bytes(120)));
    root.insert(QStringLiteral("Nested"), PlistValue::dictionary(nested));
    root.insert(QStringLiteral("List"), PlistValue::array({str("one"), PlistValue::array(), PlistValue::dictionary(),
                                                           PlistValue::array({PlistValue::data(bytes(60))})}));
    root.insert(QStringLiteral("EmptyList"), PlistValue::array());
    root.insert(QStringLiteral("key & <key>"), str("value"));
    return PlistValue::dictionary(root);
}

// A binary property list made by libplist itself from XML.
QByteArray binaryFromXml(const QByteArray& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    // XML that libplist cannot parse leaves the root null. The empty result then fails the check
    // for "bplist00" in the test that reads every kind.
    if (!root)
        return {};
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    // This constructor copies the bytes, so the buffer can be released right after it. The buffer
    // and the node tree are separate allocations, each with its own release function.
    QByteArray bin(out, static_cast<qsizetype>(length));
    plist_to_bin_free(out);
    plist_free(root);
    return bin;
}

// A binary property list made by hand: the objects in order (each an encoded object whose
// references are one-byte object numbers), the first one the root.
QByteArray handMadeBinary(const QList<QByteArray>& objects)
{
    // The parts follow one another as header, objects, offset table and trailer. The header takes
    // 8 bytes, so the first object has offset 8. Offsets are stored in two bytes, high byte first,
    // which keeps the header and objects of a test list below 65536 bytes; one-byte references
    // limit it to 256 objects.
    QByteArray out("bplist00");
    QList<quint16> offsets;
    for (const QByteArray& o : objects) {
        offsets << static_cast<quint16>(out.size());
        out += o;
    }
    const quint64 table = static_cast<quint64>(out.size());
    for (const quint16 offset : offsets) {
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xFF);
    }
    // Bytes 16 to 23 hold the number of the root object and stay zero, which is what makes the
    // first object the root. The object count goes to bytes 8 to 15 and the position of the offset
    // table to bytes 24 to 31, both big-endian.
    char trailer[32] = {};
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    qToBigEndian<quint64>(static_cast<quint64>(objects.size()), trailer + 8);
    qToBigEndian<quint64>(table, trailer + 24);
    return out + QByteArray(trailer, 32);
}

// A date object: seconds since 2001-01-01.
QByteArray dateObject(double seconds)
{
    // The marker's high half, 3, means a date, and its low half gives the size as a power of two:
    // 2^3 = 8 bytes. The double is handled as its raw 64 bits so that it can be stored in
    // big-endian order without changing its value.
    char bytes[9] = {'\x33'};
    qToBigEndian<quint64>(std::bit_cast<quint64>(seconds), bytes + 1);
    return QByteArray(bytes, 9);
}

QByteArray wrapped(const QByteArray& body)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n") + body +
           QByteArrayLiteral("\n</plist>\n");
}

} // namespace

TEST(PlistXml, WriterMatchesTheGoldenFile)
{
    // A round trip cannot notice a change that writer and reader share. The stored file fixes the
    // exact text, including key order, indentation and escapes.
    const QByteArray golden = TestEnvironment::ReadFile(dataPath(QStringLiteral("plist/golden.plist")));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(QString::fromUtf8(PlistIO::WriteXml(sampleDocument())), QString::fromUtf8(golden));
}

TEST(PlistXml, ReadsBackWhatItWrites)
{
    const PlistValue doc = sampleDocument();
    const Result<PlistValue> back = PlistIO::ReadPlistData(PlistIO::WriteXml(doc));
    ASSERT_TRUE(back) << qPrintable(back.error());
    EXPECT_EQ(*back, doc);
    // A standard XML parser turns a raw carriage return into a line feed. The count shows that the
    // one in the sample text came through as itself.
    EXPECT_EQ(back->value(QStringLiteral("Text")).toString().count(QLatin1Char('\r')), 1);
}

TEST(PlistXml, NullValuesAreLeftOut)
{
    PlistValue::Dict d;
    d.insert(QStringLiteral("gone"), PlistValue());
    // A date made from an invalid QDateTime is treated like a null value: its key disappears from
    // the output too.
    d.insert(QStringLiteral("bad date"), PlistValue::date(QDateTime()));
    // A null inside an array leaves no gap, so the items after it move up and "kept" becomes the
    // first one.
    d.insert(QStringLiteral("list"), PlistValue::array({PlistValue(), str("kept")}));
    const Result<PlistValue> back = PlistIO::ReadPlistData(PlistIO::WriteXml(PlistValue::dictionary(d)));
    ASSERT_TRUE(back) << qPrintable(back.error());
    EXPECT_EQ(back->keys(), QStringList{QStringLiteral("list")});
    EXPECT_EQ(back->value(QStringLiteral("list")), PlistValue::array({str("kept")}));
    // A key whose value is left out must go as well, because a key without a value would make the
    // dictionary unreadable. With nothing left, the short empty element is written.
    EXPECT_TRUE(PlistIO::WriteXml(PlistValue::dictionary({{QStringLiteral("x"), PlistValue()}})).contains("<dict/>"));
}

TEST(PlistXml, ReaderAcceptsWhatWritersProduce)
{
    struct Case
    {
        const char* what;
        QByteArray xml;
        PlistValue expected;
    };
    // Some expectations are easy to misread. "010" is decimal 10, not octal 8, and "-0x10" is -16.
    // 0x8000000000000000 is 2^63, one above the signed maximum, and stays an integer. "AAEC" gives
    // the bytes 0, 1, 2, and the unpadded "Aw" adds the byte 3. A byte-order mark counts as one at
    // the start of the document alone, so both marks inside the string remain in the text.
    const Case cases[] = {
        {"references and CDATA", wrapped("<string>&lt;&gt;&amp;&quot;&apos;&#65;&#x263A;<![CDATA[<&>]]></string>"),
         str("<>&\"'A\u263A<&>")},
        {"comments inside text and between values",
         wrapped("<!-- a --><array><!-- b --><string>a<!-- c -->b</string></array>"), PlistValue::array({str("ab")})},
        {"byte-order mark and DOCTYPE with an internal subset",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY x \">\"> ]><plist version='1.0'>"
         "<true/></plist>",
         PlistValue::boolean(true)},
        {"root without the plist element", "<dict><key>k</key><integer>7</integer></dict>",
         PlistValue::dictionary({{QStringLiteral("k"), PlistValue::integer(7)}})},
        {"integers with signs, hex and spaces",
         wrapped("<array><integer> +5 </integer><integer>-0x10</integer><integer>010</integer></array>"),
         PlistValue::array({PlistValue::integer(5), PlistValue::integer(-16), PlistValue::integer(10)})},
        {"unsigned integers above the signed range stay integers",
         wrapped("<array><integer>18446744073709551615</integer><integer>0x8000000000000000</integer></array>"),
         PlistValue::array({PlistValue::unsignedInteger(18446744073709551615ULL),
                            PlistValue::unsignedInteger(9223372036854775808ULL)})},
        {"reals", wrapped("<array><real>1e3</real><real>-.5</real><real>+infinity</real></array>"),
         PlistValue::array({PlistValue::real(1000), PlistValue::real(-0.5),
                            PlistValue::real(std::numeric_limits<double>::infinity())})},
        {"date with a fraction", wrapped("<date>2001-01-01T00:00:00.250Z</date>"),
         PlistValue::date(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 250), Qt::UTC))},
        {"data with line breaks and without padding", wrapped("<data>\n\tAAEC\n\tAw\n</data>"),
         PlistValue::data(QByteArrayLiteral("\x00\x01\x02\x03"))},
        {"empty elements", wrapped("<array><string/><true></true><data></data><dict></dict></array>"),
         PlistValue::array({PlistValue::string(QString()), PlistValue::boolean(true), PlistValue::data(QByteArray()),
                            PlistValue::dictionary()})},
        {"keys are exact and the last duplicate wins",
         wrapped("<dict><key>K</key><string>1</string><key>k</key><string>2</string><key>K</key><string>3</string>"
                 "</dict>"),
         PlistValue::dictionary({{QStringLiteral("K"), str("3")}, {QStringLiteral("k"), str("2")}})},
        {"line ends inside text are kept as they are", wrapped("<string>a\r\nb</string>"), str("a\r\nb")},
        {"a leading U+FEFF is a character, not a byte-order mark",
         wrapped("<dict><key>\xEF\xBB\xBFk</key><string>\xEF\xBB\xBF\xEF\xBB\xBFv</string></dict>"),
         PlistValue::dictionary({{QChar(0xFEFF) + QStringLiteral("k"),
                                  PlistValue::string(QString(2, QChar(0xFEFF)) + QStringLiteral("v"))}})},
    };
    for (const Case& c : cases) {
        const Result<PlistValue> r = PlistIO::ReadPlistData(c.xml);
        ASSERT_TRUE(r) << c.what << ": " << qPrintable(r.error());
        EXPECT_EQ(*r, c.expected) << c.what;
    }
}

TEST(PlistBinary, ReadsEveryKindLibplistWrites)
{
    // The string is broken before the "e" of the name because a hex escape takes in every hex
    // digit that follows. Joined, the compiler would read \x9Fe as one number too large for a
    // char.
    const QByteArray xml = wrapped(
        "<dict><key>Name</key><string>Gr\xC3\xBC\xC3\x9F"
        "e</string><key>Negative</key><integer>-5</integer>"
        "<key>Huge</key><integer>18446744073709551615</integer><key>Max</key><integer>9223372036854775807</integer>"
        "<key>Real</key><real>2.5</real><key>Yes</key><true/><key>When</key><date>2020-01-02T03:04:05Z</date>"
        "<key>Bytes</key><data>AAEC</data><key>List</key><array><dict/><array/></array></dict>");
    const QByteArray bin = binaryFromXml(xml);
    // ReadPlistData also accepts XML, so this makes sure that the binary reader is the part being
    // tested.
    ASSERT_TRUE(bin.startsWith("bplist00"));
    const Result<PlistValue> r = PlistIO::ReadPlistData(bin);
    ASSERT_TRUE(r) << qPrintable(r.error());
    PlistValue::Dict expected;
    expected.insert(QStringLiteral("Name"), str("Gr\u00fc\u00dfe"));
    expected.insert(QStringLiteral("Negative"), PlistValue::integer(-5));
    expected.insert(QStringLiteral("Huge"), PlistValue::unsignedInteger(18446744073709551615ULL));
    expected.insert(QStringLiteral("Max"), PlistValue::integer(std::numeric_limits<qint64>::max()));
    expected.insert(QStringLiteral("Real"), PlistValue::real(2.5));
    expected.insert(QStringLiteral("Yes"), PlistValue::boolean(true));
    expected.insert(QStringLiteral("When"), PlistValue::date(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)));
    expected.insert(QStringLiteral("Bytes"), PlistValue::data(QByteArrayLiteral("\x00\x01\x02")));
    expected.insert(QStringLiteral("List"), PlistValue::array({PlistValue::dictionary(), PlistValue::array()}));
    EXPECT_EQ(*r, PlistValue::dictionary(expected));
}

TEST(PlistBinary, AUidReadsAsThePlatformsXmlFormOfIt)
{
    plist_t root = plist_new_array();
    // The array takes ownership of the new node, so freeing the root below releases both. XML
    // property lists have no element for a UID and show it as a dictionary with the key CF$UID,
    // which is the value expected here.
    plist_array_append_item(root, plist_new_uid(7));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    const QByteArray bin(out, static_cast<qsizetype>(length));
    plist_to_bin_free(out);
    plist_free(root);
    const Result<PlistValue> r = PlistIO::ReadPlistData(bin);
    ASSERT_TRUE(r) << qPrintable(r.error());
    EXPECT_EQ(*r, PlistValue::array({PlistValue::dictionary({{QStringLiteral("CF$UID"), PlistValue::integer(7)}})}));
}

// Objects other writers make, and the edges of the format, read straight into values.
TEST(PlistBinary, ReadsHandMadeObjects)
{
    const auto utc = [](int year, int month, int day) {
        return PlistValue::date(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC));
    };
    // The expected form of a container that the binary list stores once and references twice.
    // Reading must give two full, equal copies in the array.
    const PlistValue shared = PlistValue::dictionary({{QStringLiteral("k"), str("v")}});
    // Each object starts with a marker byte whose high half is the kind and whose low half is a
    // count or size. For example, A1 01 is an array with one item, object 1, and D1 02 03 is a
    // dictionary whose key is object 2 and whose value is object 3. 51 starts a text of one ASCII
    // character, and 63 a text of three UTF-16 units.
    struct Case
    {
        const char* what;
        QList<QByteArray> objects;
        PlistValue expected; // null: the list is refused
    };
    // Integers of one, two and four bytes are unsigned, so FF reads as 255, but eight bytes are
    // signed and all FF gives -1. Larger values need the 16-byte form. The UID bytes 01 02 03 make
    // 65536 + 512 + 3 = 66051. The first date is 36159 days of 86400 seconds after 2001-01-01,
    // which is 2100-01-01. Explicit lengths keep the zero bytes in an object, and "a" and "b"
    // stand apart from their marker because they are hex digits.
    const Case cases[] = {
        {"a date after 2069", {"\xA1\x01", dateObject(3124137600.0)}, PlistValue::array({utc(2100, 1, 1)})},
        {"a date before 1933", {"\xA1\x01", dateObject(-3187296000.0)}, PlistValue::array({utc(1900, 1, 1)})},
        {"a date with milliseconds",
         {"\xA1\x01", dateObject(0.25)},
         PlistValue::array({PlistValue::date(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 250), Qt::UTC))})},
        {"a date the XML form cannot hold", {"\xA1\x01", dateObject(1e15)}, {}},
        {"a date that is no number", {"\xA1\x01", dateObject(std::nan(""))}, {}},
        {"one container referenced twice",
         {"\xA2\x01\x01", "\xD1\x02\x03", "\x51k", "\x51v"},
         PlistValue::array({shared, shared})},
        {"the last of two equal keys wins",
         {"\xD2\x01\x01\x02\x03", "\x51k",
          "\x51"
          "a",
          "\x51"
          "b"},
         PlistValue::dictionary({{QStringLiteral("k"), str("b")}})},
        {"integers of each width",
         {"\xA5\x01\x02\x03\x04\x05", "\x10\xFF", "\x11\xFF\xFF", "\x12\xFF\xFF\xFF\xFF",
          QByteArray("\x13") + QByteArray(8, '\xFF'), QByteArray("\x14") + QByteArray(8, '\0') + QByteArray(8, '\xFF')},
         PlistValue::array({PlistValue::integer(255), PlistValue::integer(65535), PlistValue::integer(4294967295LL),
                            PlistValue::integer(-1), PlistValue::unsignedInteger(18446744073709551615ULL)})},
        {"a four-byte real",
         {"\xA1\x01", QByteArray("\x22\x40\x20\x00\x00", 5)},
         PlistValue::array({PlistValue::real(2.5)})},
        {"UTF-16 text with a surrogate pair and an empty one",
         {"\xA2\x01\x02", QByteArray("\x63\x00\x41\xD8\x3D\xDE\x00", 7), "\x60"},
         PlistValue::array({str("A\U0001F600"), str("")})},
        {"text ends at a NUL character",
         {"\xA1\x01", QByteArray("\x53"
                                 "a\0b",
                                 4)},
         PlistValue::array({str("a")})},
        {"a UID of three bytes",
         {"\xA1\x01", "\x82\x01\x02\x03"},
         PlistValue::array({PlistValue::dictionary({{QStringLiteral("CF$UID"), PlistValue::integer(66051)}})})},
        {"a UID of eight bytes", {"\xA1\x01", QByteArray("\x87") + QByteArray(8, '\x01')}, {}},
        {"a null object", {"\xA1\x01", QByteArray(1, '\0')}, {}},
        {"a two-byte real", {"\xA1\x01", QByteArray("\x21\x40\x20", 3)}, {}},
        {"a set", {"\xC1\x01", "\x51k"}, {}},
    };
    for (const Case& c : cases) {
        const Result<PlistValue> r = PlistIO::ReadPlistData(handMadeBinary(c.objects));
        // A null expectation marks input that must be refused. The common start of the message
        // shows that the binary reader refused it, not the XML one.
        if (c.expected.isNull()) {
            ASSERT_FALSE(r) << c.what;
            EXPECT_TRUE(r.error().startsWith(QStringLiteral("The binary property list is damaged: "))) << c.what;
        } else {
            ASSERT_TRUE(r) << c.what << ": " << qPrintable(r.error());
            EXPECT_EQ(*r, c.expected) << c.what;
        }
    }
    QByteArray otherVersion = handMadeBinary({"\x51k"});
    // Byte 7 is the last digit of "bplist00". The objects are still valid, so the refusal comes
    // from the version alone.
    otherVersion[7] = '1';
    EXPECT_FALSE(PlistIO::ReadPlistData(otherVersion));
}

// A list whose objects are shared over and over stands for a far larger tree; within the bound
// it reads, and every copy is the same value.
TEST(PlistBinary, SharedObjectsFanOutWithinTheBound)
{
    // Each level is an array holding the level below twice: 2^levels leaves from levels + 1 objects.
    const auto fanOut = [](int levels) {
        QList<QByteArray> objects;
        // The array at a given level is also the object with that number, so it refers to level +
        // 1 twice. The last array points to the text object added after the loop.
        for (int level = 0; level < levels; ++level)
            objects << QByteArray("\xA2") + static_cast<char>(level + 1) + static_cast<char>(level + 1);
        objects << "\x51x";
        return handMadeBinary(objects);
    };
    // 13 levels are 14 objects that stand for 8192 leaves, or 16383 values with the arrays
    // counted. The 17 levels used further down add four objects but stand for 131072 leaves, so a
    // bound on the object count or the input size would not stop them.
    const Result<PlistValue> r = PlistIO::ReadPlistData(fanOut(13));
    ASSERT_TRUE(r) << qPrintable(r.error());
    PlistValue v = *r;
    for (int level = 0; level < 13; ++level) {
        // Checking the size first keeps at(0) and at(1) within the array. Each step compares both
        // halves and then follows one of them, so 13 steps reach a leaf.
        ASSERT_EQ(v.size(), 2);
        EXPECT_EQ(v.at(0), v.at(1));
        v = v.at(1);
    }
    EXPECT_EQ(v, str("x"));

    const Result<PlistValue> tooLarge = PlistIO::ReadPlistData(fanOut(17));
    ASSERT_FALSE(tooLarge);
    // The message differs from the one for damage, because this list is well formed and is refused
    // for its expanded size.
    EXPECT_EQ(tooLarge.error(), QStringLiteral("The property list is too large."));
}

// Each file of the corpus is damaged in its own way; all must fail with a message, none may crash.
TEST(PlistMalformed, EveryCorpusFileFailsWithAMessage)
{
    const QDir dir(dataPath(QStringLiteral("plist-malformed")));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // The minimum count keeps the test from passing on an empty or missing folder.
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names) {
        const Result<PlistValue> r = PlistIO::ReadPlistData(TestEnvironment::ReadFile(dir.filePath(name)));
        ASSERT_FALSE(r) << qPrintable(name);
        EXPECT_TRUE(r.error().startsWith(QStringLiteral("The ")))
            << qPrintable(name + QStringLiteral(": ") + r.error());
    }
}

TEST(PlistMalformed, MessagesSayWhatAndWhere)
{
    struct Case
    {
        QByteArray xml;
        QString expected;
    };
    // In the first case the document also ends without closing its elements, but the bad integer
    // on the fourth line comes first and is what gets reported. A key without a value is noticed
    // when its dictionary closes. Input of nothing but white space counts as empty, so its message
    // has no line number.
    const Case cases[] = {
        {"<plist>\n<dict>\n<key>a</key>\n<integer>12abc</integer>",
         QStringLiteral(
             "The property list is damaged at line 4: <integer> holds “12abc”, which is not a valid value.")},
        {"<html><body/></html>",
         QStringLiteral("The property list is damaged at line 1: the document is not a property list (its root "
                        "element is <html>).")},
        {"<plist><dict><key>a</key></dict></plist>",
         QStringLiteral("The property list is damaged at line 1: the key “a” has no value.")},
        {"   ", QStringLiteral("The property list is empty.")},
    };
    for (const Case& c : cases) {
        const Result<PlistValue> r = PlistIO::ReadPlistData(c.xml);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.expected);
    }
}

// Far deeper than the machine stack would allow a recursive reader (or libplist) to go.
TEST(PlistMalformed, ExtremeNestingIsRefusedWithoutRecursion)
{
    constexpr int depth = 300000;
    // Every element is closed properly, so depth is the one thing that can be refused. At 15
    // characters a level the text is about 4.5 million bytes long.
    QByteArray xml =
        "<plist>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>";
    const Result<PlistValue> r = PlistIO::ReadPlistData(xml);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), QStringLiteral("The property list is nested too deeply."));

    // The limit is inclusive: exactly MaxNesting arrays inside each other are still read.
    QByteArray within = "<plist>" + QByteArray("<array>").repeated(PlistIO::MaxNesting) +
                        QByteArray("</array>").repeated(PlistIO::MaxNesting) + "</plist>";
    EXPECT_TRUE(PlistIO::ReadPlistData(within));
}

TEST(PlistFiles, WriteThenReadAndReplaceAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Info.plist"));
    const PlistValue first = PlistValue::dictionary({{QStringLiteral("CFBundleIdentifier"), str("org.example.one")}});
    ASSERT_TRUE(PlistIO::WritePlistFile(path, first));
    const PlistValue second = PlistValue::dictionary({{QStringLiteral("Other"), PlistValue::integer(2)}});
    // The second write goes to a path that already exists. It must replace the whole content, so
    // the key from the first document may not reappear when the file is read.
    ASSERT_TRUE(PlistIO::WritePlistFile(path, second));
    const Result<PlistValue> r = PlistIO::ReadPlistFile(path);
    ASSERT_TRUE(r) << qPrintable(r.error());
    EXPECT_EQ(*r, second);
    // Hidden files are listed too, so a temporary file left behind by either write would make this
    // fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Info.plist")});
}

TEST(PlistFiles, FailuresNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.plist"));
    const Result<PlistValue> r = PlistIO::ReadPlistFile(missing);
    ASSERT_FALSE(r);
    // The file functions put a sentence with the path in front of the reason. The reason is not
    // compared here, just that the message ends as a sentence.
    EXPECT_TRUE(r.error().startsWith(QStringLiteral("Could not read “%1”. ").arg(missing))) << qPrintable(r.error());
    EXPECT_TRUE(r.error().endsWith(QLatin1Char('.')));

    const QString damaged = dir.filePath(QStringLiteral("damaged.plist"));
    ASSERT_TRUE(TestEnvironment::WriteFile(damaged, "<plist><dict>"));
    // The parser's own message follows the file sentence unchanged, so line numbers and element
    // names are still there for a file.
    EXPECT_EQ(PlistIO::ReadPlistFile(damaged).error(),
              QStringLiteral("Could not read “%1”. The property list is damaged at line 1: the document ends inside "
                             "<dict>.")
                  .arg(damaged));

    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/x.plist"));
    // Missing parent folders are not created on the way; the write fails and names the full path.
    const Status w = PlistIO::WritePlistFile(inMissingFolder, PlistValue::dictionary());
    ASSERT_FALSE(w);
    EXPECT_TRUE(w.error().startsWith(QStringLiteral("Could not write “%1”. ").arg(inMissingFolder)));
    // A null value cannot be the root of a document. The refusal must also leave no file behind,
    // not even an empty one.
    EXPECT_FALSE(PlistIO::WritePlistFile(dir.filePath(QStringLiteral("null.plist")), PlistValue()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("null.plist"))));
}

TEST(PlistValueNumbers, RealsOutsideTheIntegerRangeClamp)
{
    // Converting a double outside the integer range is undefined in C++, so these cases need
    // handling before the cast. Large values stop at the nearest end of the range and NaN gives 0.
    // Values within range lose their fraction towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(PlistValue::real(1e300).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(PlistValue::real(-1e300).toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(PlistValue::real(std::nan("")).toInteger(), 0);
    EXPECT_EQ(PlistValue::real(-2.9).toInteger(), -2);
}

TEST(PlistXml, AnIntegerAboveTheSignedRangeIsWrittenBackAsOne)
{
    // The three numbers are 2^64 - 1, 2^63 and 2^63 - 1: the largest unsigned value, the first one
    // past the signed range and the last one inside it.
    const QByteArray xml = wrapped("<array><integer>18446744073709551615</integer><integer>9223372036854775808"
                                   "</integer><integer>9223372036854775807</integer></array>");
    // The same document is read as XML and as libplist's binary form, and both must lead to the
    // same values and the same written text.
    for (const QByteArray& bytes : {xml, binaryFromXml(xml)}) {
        const Result<PlistValue> read = PlistIO::ReadPlistData(bytes);
        ASSERT_TRUE(read) << qPrintable(read.error());
        const PlistValue huge = read->at(0);
        EXPECT_TRUE(huge.isInteger());
        // Held as a double, 2^64 - 1 would round up to 2^64 and come back as a different number,
        // so the value has to remain an integer throughout.
        EXPECT_FALSE(huge.isReal());
        EXPECT_EQ(huge.toUnsigned(), 18446744073709551615ULL);
        EXPECT_EQ(huge.toInteger(), std::numeric_limits<qint64>::max()) << "clamped for signed readers";
        // The third number still fits a qint64, so it must not be marked as needing the unsigned
        // range.
        EXPECT_FALSE(read->at(2).isUnsignedOnly());

        const QByteArray written = PlistIO::WriteXml(*read);
        EXPECT_NE(written.indexOf("<integer>18446744073709551615</integer>"), -1) << written.constData();
        EXPECT_NE(written.indexOf("<integer>9223372036854775808</integer>"), -1);
        EXPECT_EQ(written.indexOf("<real>"), -1);
        EXPECT_EQ(PlistIO::ReadPlistData(written).value(), *read);
    }
    // A small number is the same value whichever function made it, so comparisons do not depend on
    // how a reader came to it.
    EXPECT_EQ(PlistValue::unsignedInteger(42), PlistValue::integer(42));
}
