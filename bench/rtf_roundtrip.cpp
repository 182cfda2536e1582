// Writing and reading back a ~1 MB styled document of thousands of runs: the RTF of the
// installer texts and of the window snapshots. Prints the time per round trip (median and
// worst) and the size.
#include "support/RtfReader.h"
#include "support/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The attributes repeat with periods of 2 to 7, so a full combination returns only after 420 runs.
// Bold alternates on every run, so neighbours always differ in format and can't merge into one
// longer run.
void fill(QTextDocument& document)
{
    document.setDefaultFont(QFont(QStringLiteral("Helvetica"), 12));
    QTextCursor cursor(&document);
    const QString families[] = {QStringLiteral("Helvetica"), QStringLiteral("Courier"), QStringLiteral("Times")};
    // The first entry is an invalid colour, so every fourth run is left without a foreground of
    // its own.
    const QColor colors[] = {QColor(), QColor(200, 10, 20), QColor(0, 120, 0), QColor(10, 10, 160)};
    // The length is bounded by characters, not runs; at just under 60 characters each this makes
    // about 12,000 runs.
    for (int i = 0; cursor.position() < 700000; ++i) {
        QTextCharFormat format;
        format.setFontFamilies({families[i % 3]});
        format.setFontPointSize(10 + i % 7);
        format.setFontWeight(i % 2 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(i % 5 == 0);
        format.setFontUnderline(i % 7 == 0);
        if (colors[i % 4].isValid())
            format.setForeground(colors[i % 4]);
        // Braces delimit groups in RTF and need escaping, and the accented and Japanese letters
        // lie outside ASCII, so each run exercises both paths.
        cursor.insertText(
            QStringLiteral("Run %1 of the licence text, with {braces}, caf\u00e9 and \u65e5\u672c; ").arg(i), format);
        // The format applies to the block that starts here, not the one just filled: after run 39
        // (39 % 3 is 0) runs 40 to 59 are centred.
        if (i % 20 == 19) {
            QTextBlockFormat block;
            block.setAlignment(i % 3 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            cursor.insertBlock(block);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before the application object is built, since its constructor loads the
    // platform plug-in. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextDocument source;
    fill(source);
    // The reference every later write must match byte for byte.
    const QByteArray rtf = RtfWriter::Write(source);

    std::vector<double> roundTrips, writes, reads;
    for (int r = 0; r < 15; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray written = RtfWriter::Write(source);
        const auto middle = std::chrono::steady_clock::now();
        QTextDocument target;
        target.setDefaultFont(source.defaultFont());
        // The comparison counts towards the read time. A failure ends the program without figures.
        if (!RtfReader::ReadInto(target, written).ok() || written != rtf) {
            std::fprintf(stderr, "round trip failed\n");
            return 1;
        }
        // Taken while target still exists, so tearing the document down isn't timed.
        const auto end = std::chrono::steady_clock::now();
        writes.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        reads.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        roundTrips.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Takes a copy, so sorting leaves the caller's samples in run order; of 15 samples it returns
    // the eighth smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("document: %lld characters, %lld bytes of RTF\n", static_cast<long long>(source.characterCount()),
                static_cast<long long>(rtf.size()));
    std::printf("write (document to RTF): median %7.1f ms, worst %7.1f ms\n", median(writes), worst(writes));
    std::printf("read (RTF to document):  median %7.1f ms, worst %7.1f ms\n", median(reads), worst(reads));
    std::printf("round trip:              median %7.1f ms, worst %7.1f ms (goal: well under 100 ms)\n",
                median(roundTrips), worst(roundTrips));
    return 0;
}
