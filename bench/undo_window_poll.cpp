// The undo engine on the program's own windows. Poll: one tick on the largest project window (all
// panes built, a Property List of 1,000 rows, the four installer texts at 50 KB of styled text
// each), idle and with a keystroke in a styled text before each tick; goal <= 2 ms a tick. Undo:
// a typed field undone from the keys (the Undo item's refresh, which polls, then Undo) with five
// saved project windows open; goal <= 50 ms. Prints median and worst.
#include "BenchFigures.h"
#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "navigation/widgets/MainView.h"
#include "navigation/widgets/StyledTextArea.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/ProgramBundle.h"
#include "platform/Prompter.h"
#include "support/PlistIO.h"
#include "support/PlistValue.h"
#include "undo/PalimpsestInternals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Nothing is shown: the windows ask nothing that needs an answer here.
class QuietPrompter final : public Prompter
{
protected:
    void ShowModalMessage(const QString& text, QObject*) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    int AskModal(const QString&, const QString&, const QStringList&) override { return 1; }
};

bool RunUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString MakeBundle(const QString& folder, int n)
{
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("com.example.Bench%1").arg(n)));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QStringLiteral("Bench")));
    // With the identifier and the executable, the Property List shows 1,000 rows.
    for (int key = 0; key < 998; ++key)
        info.insert(QStringLiteral("BenchKey%1").arg(key, 4, 10, QLatin1Char('0')),
                    PlistValue::string(QStringLiteral("value of key %1").arg(key)));
    const QString bundle = QDir(folder).filePath(QStringLiteral("Bench%1.app").arg(n));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    PlistIO::WritePlistFile(bundle + QStringLiteral("/Contents/Info.plist"), info);
    return bundle;
}

// 50 KB of text in paragraphs, every third word bold.
void FillStyled(StyledTextArea* area)
{
    area->clear();
    QTextCursor cursor(area->document());
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    int written = 0;
    for (int word = 0; written < 50 * 1024; ++word) {
        const QString text = (word % 12 == 11) ? QStringLiteral("paragraph\n") : QStringLiteral("words ");
        cursor.insertText(text, word % 3 == 0 ? bold : plain);
        written += int(text.size());
    }
}

void FillTexts(MainWindow* window)
{
    for (const char* name : {"WelcomeText", "LicenseText", "ReadMeText", "ConclusionText"})
        if (auto* area = window->InstallerSettingsPane()->findChild<StyledTextArea*>(QLatin1String(name)))
            FillStyled(area);
    // What was filled in is the saved project.
    window->SavefileHandler();
}

void BringForward(MainWindow* window)
{
    window->ShowMe();
    RunUntil([&] { return window->isActiveWindow(); });
    PalimpsestInternals::CheckForUndos();
}

MainWindow* OpenWindow(const QString& folder, int n, bool withTexts)
{
    MainWindow* window = TheApp()->MakeNewDoc(MakeBundle(folder, n), false);
    if (!window)
        return nullptr;
    if (withTexts)
        FillTexts(window);
    BringForward(window);
    return window;
}

double TimedMs(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void Print(const char* what, const Figures& f, double goal)
{
    std::printf("%-58s median %7.3f ms  worst %7.3f ms  (goal <= %.0f ms)\n", what, f.median, f.worst, goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    App app(argc, argv);
    ProgramBundle::SetContentsFolderForTesting(QStringLiteral(KESTREL_BUILD_DIR "/Kestrel.app/Contents"));
    Prompter::Install(std::make_unique<QuietPrompter>());
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    app.Event_Open();
    QTemporaryDir apps;

    // Four windows with 1,000 Property List rows, then the largest one in front.
    std::vector<QPointer<MainWindow>> windows;
    for (int n = 0; n < 5; ++n)
        windows.emplace_back(OpenWindow(apps.path(), n, n == 4));
    MainWindow* front = windows.back();
    if (!front || !front->isActiveWindow()) {
        std::fprintf(stderr, "the project windows did not open\n");
        return 1;
    }
    std::printf("the largest window: 1,000 Property List rows, four 50 KB styled texts\n");

    std::vector<double> idle;
    for (int tick = 0; tick < 200; ++tick)
        idle.push_back(TimedMs([] { PalimpsestInternals::CheckForUndos(); }));
    Print("poll, nothing changed", Summarise(idle), 2);

    auto* welcome = front->InstallerSettingsPane()->findChild<StyledTextArea*>(QStringLiteral("WelcomeText"));
    std::vector<double> typed;
    for (int tick = 0; tick < 100; ++tick) {
        QTextCursor cursor(welcome->document());
        cursor.setPosition(tick * 97 % welcome->document()->characterCount());
        cursor.insertText(QStringLiteral("x"));
        typed.push_back(TimedMs([] { PalimpsestInternals::CheckForUndos(); }));
    }
    Print("poll, a keystroke in a styled text before it", Summarise(typed), 2);

    // The user types in the Installer pane, so it is the pane on screen (laying out its texts the
    // first time it shows is Qt's cost of showing it, not the engine's).
    front->MainView1()->ShowPane(front->InstallerSettingsPane());
    RunUntil([&] { return front->MainView1()->CurrentPane() == front->InstallerSettingsPane(); });
    auto* field = front->InstallerSettingsPane()->findChild<QLineEdit*>(QStringLiteral("SaveNameField"));
    const auto undoRounds = [field] {
        std::vector<double> undo;
        for (int round = 0; round < 50; ++round) {
            field->insert(QStringLiteral("abc"));
            undo.push_back(TimedMs([] {
                PalimpsestInternals::UndoMenuEnable();
                PalimpsestInternals::Undo();
            }));
        }
        return Summarise(undo);
    };
    Print("Undo after typing, 5 saved windows (the largest in front)", undoRounds(), 50);
    // The other windows get their texts as a user gives them: each in front while it is edited.
    for (int n = 0; n < 4; ++n) {
        FillTexts(windows[size_t(n)]);
        BringForward(windows[size_t(n)]);
    }
    BringForward(front);
    Print("Undo after typing, 5 saved windows, all the largest", undoRounds(), 50);

    // Part of every Undo: each project window compares its content with the saved one.
    std::vector<double> compare;
    for (int round = 0; round < 50; ++round)
        compare.push_back(TimedMs([front] { front->ContentDiffersFromSaved(); }));
    Print("of which: one window's content against the saved", Summarise(compare), 50);

    for (const QPointer<MainWindow>& window : windows)
        if (window)
            window->close();
    RunUntil([&] { return std::none_of(windows.begin(), windows.end(), [](const auto& w) { return !w.isNull(); }); });
    return 0;
}
