#include "app/IdeRequestServer.h"
#include "app/RunningProgram.h"
#include "app/widgets/App.h"

#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    App app(argc, argv);
    QStringList documents;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        documents.append(QDir::cleanPath(QFileInfo(args.at(i)).absoluteFilePath()));
    // One program per user: a second one would work on the same project files.
    if (RunningProgram::HandOver(documents, IdeRequestServer::SocketPath()))
        return 0;
    app.Start(documents);
    const int status = app.exec();
    app.Event_Close();
    return status;
}
