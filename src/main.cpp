#include "app/widgets/App.h"

#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    App app(argc, argv);
    QStringList documents;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        documents.append(QFileInfo(args.at(i)).absoluteFilePath());
    app.Start(documents);
    const int status = app.exec();
    app.Event_Close();
    return status;
}
