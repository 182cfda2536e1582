#include "app/widgets/App.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    App app(argc, argv);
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
    }
    app.Start(documents);
    const int status = app.exec();
    app.Event_Close();
    return status;
}
