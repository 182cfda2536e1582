// One poll of the widgets' host over the largest window: a list box of 1,000 rows, four styled
// texts of 50 KB and a few fields, unchanged and after one typed character, with the change
// counters and without them (every control compared in full). Prints median and worst per poll.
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
    QTextCursor cursor(area->document());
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
    std::printf("%-52s median %7.3f ms, worst %7.3f ms\n", name, times[times.size() / 2], times.back());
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
    report("poll, unchanged", [&] { poll(); });
    report(
        "poll, one character typed in a styled text", [&] { poll(); }, typeOne);
    host.States().SetUseChangeCounters(false);
    report("poll, unchanged, every control compared", [&] { poll(); });
    report(
        "poll, one character typed, every control compared", [&] { poll(); }, typeOne);
    return 0;
}
