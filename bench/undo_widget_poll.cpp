// One poll of the widgets' host over the largest window: a list box of 1,000 rows, four styled
// texts of 50 KB and a few fields, unchanged and after one typed character, with the change
// counters and without them (every control compared in full). Prints median and worst per poll.
#include "UndoBenchSupport.h"
#include "controls/widgets/ProjectListBox.h"
#include "undo/widgets/WidgetUndoHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void fill(QTextEdit* area)
{
    UndoBench::FillStyled(*area->document());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QWidget window;
    auto* list = new ProjectListBox(3, &window);
    list->SetColumnType(0, ListBoxCellType::CheckBox);
    for (int r = 0; r < 1000; ++r) {
        const int row = list->AddRow();
        for (int c = 0; c < 3; ++c)
            list->SetCell(row, c, QStringLiteral("Row %1 column %2").arg(r).arg(c));
    }
    QList<QTextEdit*> areas;
    for (int i = 0; i < 4; ++i) {
        areas.append(new QTextEdit(&window));
        fill(areas.back());
    }
    for (int i = 0; i < 10; ++i)
        new QLineEdit(QStringLiteral("field %1").arg(i), &window);
    window.show();

    WidgetUndoHost host({}, [&] { return QList<QWidget*>{&window}; }, {});
    QList<QObject*> controls;
    QList<UndoDict> states;
    for (const UndoHost::Member& member : host.Members(&window))
        if (std::optional<UndoDict> state = host.CaptureControl(member.object)) {
            controls.append(member.object);
            states.append(*state);
        }
    const auto poll = [&] {
        // The engine walks the window at every poll.
        int changes = int(host.Members(&window).size()) < controls.size() ? -1 : 0;
        for (int i = 0; i < controls.size(); ++i)
            changes += host.CompareControl(controls[i], states[i]).has_value();
        return changes;
    };
    const auto typeOne = [&] { areas.at(2)->textCursor().insertText(QStringLiteral("x")); };

    std::printf("%lld controls\n", static_cast<long long>(controls.size()));
    UndoBench::Report("poll, unchanged", [&] { poll(); });
    UndoBench::Report(
        "poll, one character typed in a styled text", [&] { poll(); }, typeOne);
    host.States().SetUseChangeCounters(false);
    UndoBench::Report("poll, unchanged, every control compared", [&] { poll(); });
    UndoBench::Report(
        "poll, one character typed, every control compared", [&] { poll(); }, typeOne);
    return 0;
}
