// Writing, and reading and writing back, a ~1 MB Info.plist-like document: PlistIO's XML reader
// and writer against libplist's own, timed in the same run; then reading a ~2 MB binary list into
// values against libplist building its own tree alone. Prints the median and the worst run.
#include "support/PlistIO.h"

#include <plist/plist.h>

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

QString text(const char* s)
{
    // Reads each byte as one Latin-1 character, so it suits the plain ASCII keys here. Text beyond
    // Latin-1, such as the curly quotes in the notes below, has to go through QStringLiteral
    // instead.
    return QString::fromLatin1(s);
}

// Every value is derived from i alone, so a given count produces the same document on each run and
// the two sides work on equal input.
PlistValue documentType(int i)
{
    PlistValue::Dict d;
    // The angle brackets and the ampersand are markup in XML: the writer has to escape them and
    // the reader has to turn them back.
    d.insert(text("CFBundleTypeName"), PlistValue::string(QStringLiteral("Document kind %1 <draft> & final").arg(i)));
    d.insert(text("CFBundleTypeRole"), PlistValue::string(i % 3 ? text("Editor") : text("Viewer")));
    d.insert(text("LSHandlerRank"), PlistValue::string(text("Owner")));
    d.insert(text("LSIsAppleDefaultForType"), PlistValue::boolean(i % 2 == 0));
    d.insert(text("CFBundleTypeExtensions"),
             PlistValue::stringArray({QStringLiteral("ext%1").arg(i), QStringLiteral("e%1x").arg(i), text("dat")}));
    d.insert(text("LSItemContentTypes"), PlistValue::stringArray({QStringLiteral("org.example.kind-%1").arg(i)}));
    PlistValue::Dict conforms;
    conforms.insert(text("public.filename-extension"), PlistValue::stringArray({QStringLiteral("ext%1").arg(i)}));
    conforms.insert(text("public.mime-type"), PlistValue::string(QStringLiteral("application/x-kind-%1").arg(i)));
    d.insert(text("UTTypeTagSpecification"), PlistValue::dictionary(conforms));
    // Gives both signs: i = 5 yields 39595 - 40000 = -405, and i = 6 yields 7514.
    d.insert(text("Revision"), PlistValue::integer(i * 7919LL - 40000));
    // Unless i is a multiple of 7 the quotient has no finite decimal form, so reals with many
    // digits have to be formatted and parsed.
    d.insert(text("Scale"), PlistValue::real(i / 7.0));
    d.insert(text("Modified"), PlistValue::date(QDateTime::fromSecsSinceEpoch(1600000000LL + i * 3600LL, Qt::UTC)));
    // Lengths run from 64 to 127 bytes, so all three remainders modulo 3 occur (64 leaves 1, 65
    // leaves 2, 66 leaves 0) and with them every padding case of base64, the form data takes in an
    // XML list.
    QByteArray icon(64 + i % 64, '\0');
    for (qsizetype b = 0; b < icon.size(); ++b)
        icon[b] = static_cast<char>((b * 31 + i) & 0xFF);
    d.insert(text("IconBytes"), PlistValue::data(icon));
    d.insert(text("Notes"), PlistValue::string(QStringLiteral("Ünïcödé nötes for kind %1 — “quoted”").arg(i)));
    return PlistValue::dictionary(d);
}

PlistValue infoPlistLike(int documentTypes, int settings)
{
    PlistValue::Dict root;
    root.insert(text("CFBundleIdentifier"), PlistValue::string(text("org.example.Bench")));
    root.insert(text("CFBundleShortVersionString"), PlistValue::string(text("1.2.3")));
    PlistValue::Array types;
    for (int i = 0; i < documentTypes; ++i)
        types.append(documentType(i));
    root.insert(text("CFBundleDocumentTypes"), PlistValue::array(types));
    // The index is padded to five digits, so setting 7 becomes NSCustomSetting00007 and the keys
    // sort in numeric order. Of every four settings one is a boolean, one an integer and two are
    // strings; 2000 settings give 500, 500 and 1000.
    for (int i = 0; i < settings; ++i)
        root.insert(QStringLiteral("NSCustomSetting%1").arg(i, 5, 10, QLatin1Char('0')),
                    i % 4 == 0   ? PlistValue::boolean(true)
                    : i % 4 == 1 ? PlistValue::integer(i)
                                 : PlistValue::string(QStringLiteral("value %1").arg(i)));
    return PlistValue::dictionary(root);
}

// Takes XML and binary lists alike. A failed read ends the whole program, because a read that gave
// up early would otherwise be counted as a fast run.
PlistValue readOrExit(const QByteArray& bytes)
{
    Result<PlistValue> v = PlistIO::ReadPlistData(bytes);
    if (!v) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(v.error()));
        std::exit(1);
    }
    return std::move(v).value();
}

struct Times
{
    double median = 0;
    double worst = 0;
};

// Median and worst of several runs, in microseconds: the usual cost and the one a user may meet.
// The sides take turns in blocks of runs, so a change in the machine's load falls on both alike,
// while most runs find the heap as their own side left it (the first run after a turn pays for
// the other side's freed memory).
std::pair<Times, Times> measure(int runs, const std::function<void()>& ours, const std::function<void()>& theirs)
{
    // The number of runs is effectively rounded up to a multiple of this. The 35 runs used below
    // make seven turns of five for each side.
    constexpr int block = 5;
    std::vector<double> times[2];
    for (int r = 0; r < runs; r += block) {
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < block; ++i) {
                const auto start = std::chrono::steady_clock::now();
                (side == 0 ? ours : theirs)();
                times[side].push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    // Sorts the caller's vector in place, after which the last element is the worst run. With 35
    // runs the median is element 17; an even count would give the upper of the two middle values.
    // There must be at least one run, since an empty vector has neither element.
    const auto figures = [](std::vector<double>& t) {
        std::sort(t.begin(), t.end());
        return Times{t[t.size() / 2], t.back()};
    };
    return {figures(times[0]), figures(times[1])};
}

void print(const char* what, const std::pair<Times, Times>& figures)
{
    const auto& [ours, theirs] = figures;
    // A ratio below 1 means PlistIO was the faster: 900 us against 1200 us prints 0.75.
    std::printf("%-11s PlistIO median %8.0f us worst %8.0f us | libplist median %8.0f us worst %8.0f us | "
                "median ratio %.2f (goal: <= 1.00)\n",
                what, ours.median, ours.worst, theirs.median, theirs.worst, ours.median / theirs.median);
}

} // namespace

int main()
{
    const PlistValue document = infoPlistLike(750, 2000);
    const QByteArray xml = PlistIO::WriteXml(document);
    // Each timed call adds a size to this sum, and the exit code depends on it, so the compiler
    // can't drop the work as unused.
    std::size_t sink = 0;

    // This tree is built once, outside the timing, so that libplistWrite measures writing alone.
    // The lambda refers to it on every call, so it may be freed only after the last measurement
    // that uses that lambda.
    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &parsed);
    const auto oursWrite = [&] { sink += static_cast<std::size_t>(PlistIO::WriteXml(document).size()); };
    const auto libplistWrite = [&] {
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_xml(parsed, &out, &length);
        sink += length;
        // libplist allocates the text it returns and the caller has to release it. Doing so inside
        // the timed call matches the other side, whose byte array is also destroyed there.
        plist_to_xml_free(out);
    };
    const auto ours = [&] { sink += static_cast<std::size_t>(PlistIO::WriteXml(readOrExit(xml)).size()); };
    // Builds and frees a tree of its own on each call, as the other side builds and drops its
    // values, so both pay for reading, writing and cleaning up.
    const auto libplist = [&] {
        plist_t root = nullptr;
        plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &out, &length);
        sink += length;
        plist_to_xml_free(out);
        plist_free(root);
    };

    constexpr int runs = 35;
    // One untimed call of each writer comes first, so that first-use costs stay out of the
    // figures.
    oursWrite();
    libplistWrite();
    std::printf("document: %lld bytes of XML, %d runs each\n", static_cast<long long>(xml.size()), runs);
    print("write", measure(runs, oursWrite, libplistWrite));
    print("read+write", measure(runs, ours, libplist));
    plist_free(parsed);

    // The binary form as libplist writes it; its objects are shared as the platform's writer
    // shares them (equal strings once).
    const QByteArray bigXml = PlistIO::WriteXml(infoPlistLike(4000, 6500));
    plist_t big = nullptr;
    plist_from_xml(bigXml.constData(), static_cast<uint32_t>(bigXml.size()), &big);
    char* binOut = nullptr;
    uint32_t binLength = 0;
    plist_to_bin(big, &binOut, &binLength);
    // Copies the bytes, which is why libplist's buffer can be released on the next line. The
    // length is passed explicitly because a binary list may contain zero bytes.
    const QByteArray bin(binOut, static_cast<qsizetype>(binLength));
    plist_to_bin_free(binOut);
    plist_free(big);
    // The values are a temporary, so destroying them is part of the time, just as plist_free is on
    // the other side.
    const auto oursBinary = [&] { sink += static_cast<std::size_t>(readOrExit(bin).size()); };
    const auto libplistBinary = [&] {
        plist_t root = nullptr;
        plist_from_bin(bin.constData(), static_cast<uint32_t>(bin.size()), &root);
        sink += plist_dict_get_size(root);
        plist_free(root);
    };
    oursBinary();
    std::printf("binary document: %lld bytes, %d runs each; libplist builds its own tree only\n",
                static_cast<long long>(bin.size()), runs);
    print("binary read", measure(runs, oursBinary, libplistBinary));
    // Exits with 0 when the runs produced output, and with 1 if the sizes add up to nothing.
    return sink == 0;
}
