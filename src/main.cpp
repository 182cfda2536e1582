#include "app/QuitSignals.h"
#include "app/widgets/App.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

int run(App& app)
{
    QStringList documents;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        documents.append(QDir::cleanPath(QFileInfo(args.at(i)).absoluteFilePath()));
    // One program per user: a second one would work on the same project files.
    switch (app.ClaimIdeChannel(documents)) {
    case RunningProgram::Start::Serve:
        break;
    case RunningProgram::Start::HandedOver:
        return 0;
    case RunningProgram::Start::NotAnswering:
        std::fprintf(stderr, "Kestrel: %s\n", qPrintable(RunningProgram::NotAnsweringMessage()));
        return 1;
    case RunningProgram::Start::HolderQuits:
        std::fprintf(stderr, "Kestrel: %s\n", qPrintable(RunningProgram::HolderQuitsMessage()));
        return 1;
    }
    app.Start(documents);
    const int status = app.exec();
    app.Event_Close();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    {
        App app(argc, argv);
        status = run(app);
    }
    // Ended by a signal, the program has stopped its work and let go of its socket; whoever sent
    // the signal still learns that it ended by it, as from a program that does not catch it. That
    // holds for a signal that came after the event loop had ended too.
    if (const int signal = QuitSignals::Caught(); signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
