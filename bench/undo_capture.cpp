// The capture work the undo engine does at each poll, on the largest inputs it meets: a styled
// text of 50 KB (unchanged, and after one typed character, with the restore), a plain text of
// 50 KB with one character typed in its middle, and a list box of 1,000 rows. Prints median and
// worst per call.
#include "UndoBenchSupport.h"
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
    UndoBench::FillStyled(document);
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
    UndoBench::Report("styled text, unchanged poll", [&] {
        if (GetTextAreaChangesDictionary(document, 0, 0, state))
            std::abort();
    });
    const int middle = document.characterCount() / 2;
    std::optional<UndoDict> change;
    UndoBench::Report(
        "styled text, one character typed: compare",
        [&] { change = GetTextAreaChangesDictionary(document, middle + 1, 0, state); },
        [&] {
            QTextCursor cursor(&document);
            cursor.setPosition(middle);
            cursor.insertText(QStringLiteral("x"));
        });
    UndoBench::Report(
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
    UndoBench::Report("plain text of 50 KB, one character typed", [&] {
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
    UndoBench::Report("list box of 1,000 rows, unchanged poll", [&] {
        if (GetListboxStateChange(listState, GetListBoxState(rows, columns, 3)))
            std::abort();
    });
    return 0;
}
