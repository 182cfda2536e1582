// The floor for a Qt program that answers the IDE: a QApplication, one window shown, and a local
// server on the same socket path that answers every request at once. bench_first_answer starts it
// beside Kestrel. It links Qt Widgets and Network and the standard-library message bytes only, so
// its start costs what any such program pays.
#include "app/IdeWire.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 64;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLocalServer::removeServer(path);
    QLocalServer server;
    if (!server.listen(path))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                // The request is not read: any frame is answered "handled" with no message.
                static const std::string answer = IdeWire::EncodeAnswer({IdeStatus::Handled, {}});
                socket->write(answer.data(), qint64(answer.size()));
                socket->disconnectFromServer();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QWidget window;
    window.resize(600, 290);
    window.show();
    return app.exec();
}
