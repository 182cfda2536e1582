#pragma once

// What the undo benchmarks share: the styled text they measure on and the way they time a call.
#include "BenchFigures.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace UndoBench {

// About 50 KB of text in runs of three looks, with paragraphs and characters beyond the BMP.
inline void FillStyled(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (int i = 0; cursor.position() < 50000; ++i) {
        QTextCharFormat format;
        format.setFontWeight(i % 3 == 0 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(i % 5 == 0);
        cursor.insertText(QStringLiteral("Run %1 of the licence text, caf\u00e9 and \U0001F600; ").arg(i), format);
        if (i % 12 == 11)
            cursor.insertBlock();
    }
}

// Times once() 41 times (prepare() runs before each, untimed) and prints median and worst.
inline void Report(const char* name, const std::function<void()>& once, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int r = 0; r < 41; ++r) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const Figures f = Summarise(times);
    std::printf("%-52s median %7.3f ms, worst %7.3f ms\n", name, f.median, f.worst);
}

} // namespace UndoBench
