// A picture from outside through the program's own roads, in a project window: pasted on the Icons
// pane (size 512@2x chosen, the clipboard holding the picture's bytes in their image type) and
// dropped on the installer's background well (as a file). For each round: the time until the
// picture has landed (placed and saved, or written as the background) or its refusal is told; the
// longest the window's event loop went without a turn meanwhile; and the peak memory above what the
// program held before. Prints median and worst of each.
//
// Usage: bench_picture_roads paste|well PICTURE [rounds]
#include "BenchFigures.h"

#include "app/widgets/App.h"
#include "document/widgets/MainWindow.h"
#include "icons/IconPaneModel.h"
#include "icons/IconSizes.h"
#include "icons/widgets/IconEdit.h"
#include "packaging/widgets/BackgroundWell.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/ProgramBundle.h"
#include "platform/Prompter.h"
#include "support/PlistIO.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Messages are counted, never shown.
class CountingPrompter final : public Prompter
{
public:
    void ShowMessageLater(const QString& text, QObject*) override { messages << text; }
    QStringList messages;

protected:
    void ShowModalMessage(const QString& text, QObject*) override { messages << text; }
    int AskModal(const QString&, const QString&, const QStringList&) override { return 1; }
};

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString mimeTypeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("\xff\xd8"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    if (bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        return QStringLiteral("image/x-icon");
    return QStringLiteral("image/jp2");
}

QString makeBundle(const QString& folder)
{
    const QString app = folder + QStringLiteral("/Roads.app");
    QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
    PlistValue info = PlistValue::dictionary();
    info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("com.example.Roads")));
    info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QStringLiteral("Roads")));
    QFile plist(app + QStringLiteral("/Contents/Info.plist"));
    if (plist.open(QIODevice::WriteOnly))
        plist.write(PlistIO::WriteXml(info));
    QFile exe(app + QStringLiteral("/Contents/MacOS/Roads"));
    if (exe.open(QIODevice::WriteOnly))
        exe.write("#!/bin/sh\n");
    return app;
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void print(const char* what, const char* unit, const std::vector<double>& values)
{
    const Figures f = Summarise(values);
    std::printf("  %-34s median %9.1f %s   worst %9.1f %s\n", what, f.median, unit, f.worst, unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_picture_roads paste|well PICTURE [rounds]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    const QByteArray road(argv[1]);
    const QString picturePath = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QFile pictureFile(picturePath);
    if (road != "paste" && road != "well") {
        std::fprintf(stderr, "the road is paste or well\n");
        return 2;
    }
    if (!pictureFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s cannot be read\n", argv[2]);
        return 2;
    }
    const QByteArray bytes = pictureFile.readAll();

    App app(argc, argv);
    ProgramBundle::SetContentsFolderForTesting(QStringLiteral(KESTREL_BUILD_DIR "/Kestrel.app/Contents"));
    App::SyslogPath = QStringLiteral("/nonexistent/asl/");
    app.Event_Open();
    auto* prompter = new CountingPrompter;
    Prompter::Install(std::unique_ptr<Prompter>(prompter));
    QTemporaryDir apps;
    MainWindow* window = app.MakeNewDoc(makeBundle(apps.path()), false);
    if (!window) {
        std::fprintf(stderr, "the project window did not open\n");
        return 1;
    }
    window->show();
    // The project is saved once, so that it has a package for its icons and background.
    if (!window->SavefileHandler()) {
        std::fprintf(stderr, "the project could not be saved\n");
        return 1;
    }
    IconEdit* icons = window->IconsPane();
    BackgroundWell* well = window->InstallerSettingsPane()->findChild<BackgroundWell*>();
    const QString background = window->savedLoc + QStringLiteral("/InstallerResources/Background.png");

    // The event loop's turns, a millisecond apart when nothing holds it.
    QElapsedTimer sinceTurn;
    qint64 longestGap = 0;
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTurn.elapsed());
        sinceTurn.restart();
    });

    std::vector<double> landed, gaps, memory;
    int refused = 0;
    int silent = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts from an icon file of placeholders and no background.
        QFile::remove(background);
        if (road == "paste") {
            const QString icons1 = window->savedLoc + QStringLiteral("/Icons");
            QDir(icons1).removeRecursively();
            QDir().mkpath(icons1);
            IconSizes::Rows none;
            IconSizes::SaveRows(icons1 + QStringLiteral("/App.icns"), none);
            icons->ProjectLoaded();
            waitFor([&] { return !icons->LoadPending() && !icons->SavePending(); });
            icons->Listbox1()->setCurrentRow(IconSizes::kCount - 1);
        }
        const qint64 placedBefore = icons->Model().Rows().back().cacheKey();
        const qsizetype toldBefore = prompter->messages.size();
        const qint64 rssBefore = statusKb("VmRSS:");
        resetPeak();
        sinceTurn.start();
        longestGap = 0;
        turns.start();
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        if (road == "paste") {
            auto* data = new QMimeData;
            data->setData(mimeTypeOf(bytes), bytes);
            QGuiApplication::clipboard()->setMimeData(data);
            // Paste makes the icon file; the picture goes to 512@2x.
            icons->_EditPaste_Action();
            ended = waitFor([&] {
                return prompter->messages.size() > toldBefore ||
                       (!icons->SavePending() && icons->Model().Rows().back().cacheKey() != placedBefore);
            });
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(picturePath)});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(well, &enter);
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(well, &drop);
            ended = waitFor([&] {
                return prompter->messages.size() > toldBefore ||
                       (QFileInfo::exists(background) && QFileInfo(background).size() > 0);
            });
        }
        // Nothing placed, written or told within half a minute: passed over in silence.
        if (!ended)
            ++silent;
        landed.push_back(clock.nsecsElapsed() / 1e6);
        turns.stop();
        gaps.push_back(static_cast<double>(std::max(longestGap, sinceTurn.elapsed())));
        memory.push_back((statusKb("VmHWM:") - rssBefore) / 1024.0);
        if (prompter->messages.size() > toldBefore) {
            ++refused;
            if (round == 0)
                std::printf("  told: %s\n", qPrintable(prompter->messages.last().simplified().left(220)));
        }
        // Whatever is still being written ends before the next round.
        waitFor([&] { return !icons->SavePending(); });
        QCoreApplication::processEvents();
    }
    std::printf("%s, %s (%lld bytes), %d rounds, %d told, %d passed over in silence\n", road.constData(),
                qPrintable(QFileInfo(picturePath).fileName()), static_cast<long long>(bytes.size()), rounds, refused,
                silent);
    print("until it lands or is told", "ms", landed);
    print("longest wait of the window", "ms", gaps);
    print("peak memory above the start", "MB", memory);
    window->CloseWithoutQuestions();
    waitFor([&] { return !QApplication::topLevelWidgets().contains(window); });
    return 0;
}
