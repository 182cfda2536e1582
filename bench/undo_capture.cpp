// The capture work the undo engine does at each poll, on the largest inputs it meets: a styled
// text of 50 KB (unchanged, and after one typed character, with the restore), a plain text of
// 50 KB with one character typed in its middle, and a list box of 1,000 rows. Prints median and
// worst per call.
#include "undo/ListBoxChanges.h"
#include "undo/StyledTextChanges.h"
#include "undo/TextSpans.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace PalimpsestInternals;

namespace {

void fill(QTextDocument& document)
{
    document.setDefaultFont(QFont(QStringLiteral("Helvetica"), 12));
    document.setUndoRedoEnabled(false);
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

void report(const char* name, const std::function<void()>& once, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int r = 0; r < 41; ++r) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.3f ms, worst %7.3f ms\n", name, times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTextDocument document;
    fill(document);
    UndoDict state = GetTextAreaStateDictionary(document, 0, 0);
    std::printf("styled text: %d characters, %lld runs\n", document.characterCount(),
                static_cast<long long>(state.value(QStringLiteral("TextDataRef")).value<StyledText>().Runs().size()));
    report("styled text, unchanged poll", [&] {
        if (GetTextAreaChangesDictionary(document, 0, 0, state))
            std::abort();
    });
    const int middle = document.characterCount() / 2;
    std::optional<UndoDict> change;
    report(
        "styled text, one character typed: compare",
        [&] { change = GetTextAreaChangesDictionary(document, middle + 1, 0, state); },
        [&] {
            QTextCursor cursor(&document);
            cursor.setPosition(middle);
            cursor.insertText(QStringLiteral("x"));
        });
    report(
        "styled text, one character typed: restore", [&] { CocoaSetTextareaStyleByDictionary(document, *change); },
        [&] {
            // The engine records the text again after each restore.
            state = GetTextAreaStateDictionary(document, middle, 0);
            QTextCursor cursor(&document);
            cursor.setPosition(middle);
            cursor.insertText(QStringLiteral("x"));
            change = GetTextAreaChangesDictionary(document, middle + 1, 0, state);
            if (!change)
                std::abort();
        });

    const QString recorded = document.toPlainText();
    const QString current = QString(recorded).insert(recorded.size() / 2, QLatin1Char('x'));
    report("plain text of 50 KB, one character typed", [&] {
        if (!GetTextDifference(recorded, current))
            std::abort();
    });

    const QList<ListBoxCellType> columns{ListBoxCellType::CheckBox, ListBoxCellType::Normal, ListBoxCellType::Normal};
    QList<ListBoxRow> rows;
    for (int r = 0; r < 1000; ++r) {
        ListBoxRow row;
        row.Tag = QVariantMap{{QStringLiteral("Key"), r}};
        for (int c = 0; c < 3; ++c) {
            ListBoxCell cell;
            cell.Text = QStringLiteral("Row %1 column %2").arg(r).arg(c);
            cell.CheckState = r % 2;
            row.Cells.append(cell);
        }
        rows.append(row);
    }
    const UndoDict listState = GetListBoxState(rows, columns, 3);
    report("list box of 1,000 rows, unchanged poll", [&] {
        if (GetListboxStateChange(listState, GetListBoxState(rows, columns, 3)))
            std::abort();
    });
    return 0;
}
