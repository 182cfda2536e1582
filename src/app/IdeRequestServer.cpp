#include "app/IdeRequestServer.h"

#include "app/IdeChannel.h"
#include "platform/NoNestedLoop.h"
#include "support/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder must be a real folder of this user that no one else can enter.
Status securePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("The folder %1 could not be created.").arg(folder));
    const QByteArray native = QFile::encodeName(folder);
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Status::failure(QStringLiteral("%1 is not a folder.").arg(folder));
    if (info.st_uid != ::geteuid())
        return Status::failure(QStringLiteral("The folder %1 belongs to another user.").arg(folder));
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return Status::failure(QStringLiteral("The folder %1 could not be made private.").arg(folder));
    return {};
}

Status checkPrivateSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Only the owner needs to connect, which takes write permission alone.
    if (::chmod(native.constData(), 0600) != 0)
        return Status::failure(QStringLiteral("The socket %1 could not be made private.").arg(path));
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 0077) != 0)
        return Status::failure(QStringLiteral("The socket %1 is not private.").arg(path));
    return {};
}

// A socket file left by a program that has ended answers no connection; one that answers belongs
// to a running program, which keeps it.
bool someoneListens(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

} // namespace

IdeRequestServer::IdeRequestServer(Handler handler, QObject* parent) : QObject(parent)
{
    if (handler)
        mHandler = [handler = std::move(handler)](IdeRequest request, SenderWaiting) {
            return handler(std::move(request));
        };
}

IdeRequestServer::~IdeRequestServer()
{
    Close();
}

QString IdeRequestServer::SocketPath(const QString& bundleIdentifier)
{
    return IdeChannel::SocketPath(bundleIdentifier);
}

Status IdeRequestServer::Listen(const QString& socketPath)
{
    Close();
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (Status folderOk = securePrivateFolder(folder); !folderOk)
        return folderOk;
    if (QFileInfo::exists(socketPath) || QFileInfo(socketPath).isSymLink()) {
        if (someoneListens(socketPath))
            return Status::failure(QStringLiteral("Another Kestrel is already answering the IDE's requests."));
        QLocalServer::removeServer(socketPath);
    }
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    mServer->setMaxPendingConnections(mLimits.MaxConnections);
    mServer->setListenBacklogSize(128);
    connect(mServer, &QLocalServer::newConnection, this, &IdeRequestServer::Accept);
    if (!mServer->listen(socketPath)) {
        const QString why = mServer->errorString();
        Close();
        return Status::failure(QStringLiteral("The IDE's requests cannot be received: %1").arg(why));
    }
    if (Status socketOk = checkPrivateSocket(mServer->fullServerName()); !socketOk) {
        Close();
        return socketOk;
    }
    return {};
}

bool IdeRequestServer::IsListening() const
{
    return mServer && mServer->isListening();
}

void IdeRequestServer::Close()
{
    if (mServer) {
        mServer->close();
        delete mServer;
        mServer = nullptr;
    }
    for (QLocalSocket* socket : mConnections.keys()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    mConnections.clear();
    mTurnedAwayCount = 0;
    mWaiting.clear();
}

void IdeRequestServer::Release()
{
    mReleased = true;
    Pump();
}

void IdeRequestServer::Accept()
{
    while (mServer && mServer->hasPendingConnections()) {
        QLocalSocket* socket = mServer->nextPendingConnection();
        if (!socket)
            break;
        // Over the cap a sender still learns that the program is busy, not that none runs.
        const bool turnedAway = mConnections.size() - mTurnedAwayCount >= mLimits.MaxConnections;
        if (turnedAway && mTurnedAwayCount >= mLimits.MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A request is small; a client that keeps sending fills this and then waits.
        socket->setReadBufferSize(IdeMessage::MaxPayloadBytes + 4);
        mConnections.insert(socket, Connection{{}, false, turnedAway});
        if (turnedAway)
            ++mTurnedAwayCount;
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (mConnections.contains(socket) && !mConnections.value(socket).Received)
                socket->abort();
        });
        timer->start(mLimits.ReceiveTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Forget(socket); });
        connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError error) {
            if (error != QLocalSocket::PeerClosedError)
                socket->abort();
            Forget(socket);
        });
        if (socket->bytesAvailable() > 0)
            Receive(socket);
    }
}

void IdeRequestServer::Forget(QLocalSocket* socket)
{
    const auto it = mConnections.constFind(socket);
    if (it == mConnections.cend())
        return;
    if (it->TurnedAway)
        --mTurnedAwayCount;
    mConnections.erase(it);
    socket->deleteLater();
}

IdeAnswer IdeRequestServer::BusyAnswer()
{
    return IdeAnswer{IdeStatus::Busy, QStringLiteral("Kestrel is busy with too many requests; try again later.")};
}

void IdeRequestServer::Open(QLocalSocket* socket, const QByteArray& payload)
{
    Result<QString> path = IdeMessage::DecodeOpenDocument(payload);
    if (!path) {
        Answer(socket, IdeAnswer{IdeStatus::NotHandled, path.error()});
        return;
    }
    if (!mOpenHandler) {
        Answer(socket, IdeAnswer{IdeStatus::NotHandled, QStringLiteral("Documents cannot be handed over.")});
        return;
    }
    Answer(socket, IdeAnswer{IdeStatus::Handled, {}});
    // Opening may show dialogs: not inside the socket's handler.
    QTimer::singleShot(0, this, [this, document = std::move(path).value()] {
        if (mOpenHandler)
            mOpenHandler(document);
    });
}

void IdeRequestServer::Receive(QLocalSocket* socket)
{
    auto it = mConnections.find(socket);
    if (it == mConnections.end() || it->Received)
        return;
    it->Buffer.append(socket->readAll());
    QByteArray payload;
    switch (IdeMessage::TakeFrame(it->Buffer, &payload)) {
    case IdeMessage::FrameState::Incomplete:
        return;
    case IdeMessage::FrameState::Malformed:
        it->Received = true;
        Answer(socket, IdeAnswer{IdeStatus::NotHandled, QStringLiteral("The request is too long.")});
        return;
    case IdeMessage::FrameState::Complete:
        break;
    }
    // One request per connection: anything after it is left unread.
    it->Received = true;
    it->Buffer.clear();
    if (IdeMessage::KindOf(payload) == IdeMessage::PayloadKind::OpenDocument) {
        Open(socket, payload);
        return;
    }
    if (it->TurnedAway) {
        Answer(socket, BusyAnswer());
        return;
    }
    Result<IdeRequest> request = IdeMessage::DecodeRequest(payload);
    if (!request) {
        Answer(socket, IdeAnswer{IdeStatus::NotHandled, request.error()});
        return;
    }
    if (qsizetype(mWaiting.size()) >= mLimits.MaxWaiting) {
        Answer(socket, BusyAnswer());
        return;
    }
    mWaiting.push_back(Waiting{socket, std::move(request).value()});
    Pump();
}

void IdeRequestServer::Pump()
{
    // Should a handler still run the event loop, requests that arrive meanwhile wait here, behind
    // it, rather than overtake it.
    if (!mReleased || mPumping)
        return;
    mPumping = true;
    while (mReleased && !mWaiting.empty()) {
        Waiting next = std::move(mWaiting.front());
        mWaiting.pop_front();
        // The sender has gone: no one waits for this job.
        if (!next.Socket || !mConnections.contains(next.Socket.data()))
            continue;
        // Everything up to the push of the request's job happens here, and nothing of it may
        // wait for the user: the request and those behind it would wait too.
        const NoNestedLoop noWaiting;
        Serve(next.Socket, std::move(next.Request));
    }
    mPumping = false;
}

QCoro::Task<> IdeRequestServer::Serve(QPointer<QLocalSocket> socket, IdeRequest request)
{
    const WatchingHandler handler = mHandler;
    // A sender that has gone is noticed when its job's turn comes (its socket is forgotten then).
    SenderWaiting waiting = [socket] { return socket && socket->state() == QLocalSocket::ConnectedState; };
    IdeAnswer answer{IdeStatus::NotHandled, QStringLiteral("The request could not be carried out.")};
    try {
        if (handler) {
            QCoro::Task<IdeAnswer> handled = handler(std::move(request), std::move(waiting));
            answer = co_await std::move(handled);
        }
    } catch (const std::exception& e) {
        ReportUnexpectedFailure(e, QStringLiteral("App.HandleAppleEvent"));
    }
    // The sender may have given up while the job ran; the server may be gone too.
    if (socket)
        Answer(socket.data(), answer);
}

void IdeRequestServer::Answer(QLocalSocket* socket, const IdeAnswer& answer)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(IdeMessage::EncodeAnswer(answer));
    // Closes once the answer is written; the disconnected signal then forgets the connection.
    socket->disconnectFromServer();
}
