#include "app/IdeRequestServer.h"

#include "app/IdeSocket.h"
#include "platform/NoNestedLoop.h"
#include "support/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Removes from a folder every entry that is not this user's. Others could write to the folder
// until a moment ago: whatever they left there (a socket of their own program, a lock they hold,
// a link) is not to be trusted.
Status removeForeignEntries(int folderFd, const QString& folder)
{
    const int listFd = ::dup(folderFd);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return Status::failure(QStringLiteral("The folder %1 could not be read.").arg(folder));
    }
    QStringList stuck;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info = {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid == ::geteuid())
            continue;
        if (::unlinkat(folderFd, name, S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0)
            stuck.append(QFile::decodeName(name));
    }
    ::closedir(listing);
    if (!stuck.isEmpty())
        return Status::failure(
            QStringLiteral("The folder %1 holds files of another user that could not be removed: %2.")
                .arg(folder, stuck.join(QStringLiteral(", "))));
    return {};
}

// The folder must be a real folder of this user that no one else can enter; one that others could
// write to is made private and rid of what they may have put there.
Status securePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("The folder %1 could not be created.").arg(folder));
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return Status::failure(QStringLiteral("%1 is not a folder.").arg(folder));
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (info.st_uid != ::geteuid())
        return Status::failure(QStringLiteral("The folder %1 belongs to another user.").arg(folder));
    if ((info.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0)
        return Status::failure(QStringLiteral("The folder %1 could not be made private.").arg(folder));
    // Made private first, so that nothing new comes in while it is cleared.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return removeForeignEntries(fd, folder);
    return {};
}

// A socket file left by a program that has ended answers no connection; one that answers belongs
// to a running program, which keeps it.
bool someoneListens(const QString& path)
{
    IdeSocket::Connection probe;
    std::string why;
    return IdeSocket::Connect(QFile::encodeName(path).toStdString(), IdeSocket::Clock::now(), &probe, &why) ==
           IdeSocket::Reached::Connected;
}

bool addressFor(const QByteArray& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()) + 1);
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A listening socket at path, made under a name of its own beside it, made private there and then
// renamed over path: a sender never finds the path missing or open to others meanwhile. Returns
// the descriptor, or -1 with *why set.
int bindPrivateSocket(const QByteArray& path, int backlog, QString* why)
{
    const QByteArray temporary = path + ".new-" + QByteArray::number(::getpid());
    sockaddr_un address;
    if (!addressFor(temporary, &address)) {
        *why = QStringLiteral("The socket path %1 is too long.").arg(QFile::decodeName(path));
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = systemError();
        return -1;
    }
    ::unlink(temporary.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(temporary.constData(), 0600) != 0 || ::listen(fd, backlog) != 0 ||
        ::rename(temporary.constData(), path.constData()) != 0) {
        *why = systemError();
        ::unlink(temporary.constData());
        ::close(fd);
        return -1;
    }
    return fd;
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
    return QFile::decodeName(IdeSocket::SocketPath(QFile::encodeName(bundleIdentifier).toStdString()).c_str());
}

QString IdeRequestServer::LockPath(const QString& socketPath)
{
    return socketPath + QStringLiteral(".lock");
}

Status IdeRequestServer::Listen(const QString& socketPath)
{
    Close();
    mAnotherProgramServes = false;
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (Status folderOk = securePrivateFolder(folder); !folderOk)
        return folderOk;
    const auto anotherProgram = [this] {
        mAnotherProgramServes = true;
        return Status::failure(QStringLiteral("Another Kestrel is already answering the IDE's requests."));
    };
    // Taken before the socket is touched: of two programs starting at once, one serves.
    QString why;
    switch (mLock.Take(LockPath(socketPath), &why)) {
    case ProgramLock::Taken::Yes:
        break;
    case ProgramLock::Taken::HeldElsewhere:
        return anotherProgram();
    case ProgramLock::Taken::Failed:
        return Status::failure(why);
    }
    if (someoneListens(socketPath)) {
        mLock.Release();
        return anotherProgram();
    }
    const QByteArray native = QFile::encodeName(socketPath);
    const int fd = bindPrivateSocket(native, mLimits.ListenBacklog, &why);
    struct stat info = {};
    if (fd < 0 || ::lstat(native.constData(), &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        mLock.Release();
        return Status::failure(QStringLiteral("The IDE's requests cannot be received: %1").arg(why));
    }
    mSocketFile = native;
    mSocketDevice = quint64(info.st_dev);
    mSocketInode = quint64(info.st_ino);
    mServer = new QLocalServer(this);
    // Taken at once unless over the caps; the rest wait in the system's queue.
    mServer->setMaxPendingConnections(32);
    connect(mServer, &QLocalServer::newConnection, this, &IdeRequestServer::Accept);
    if (!mServer->listen(qintptr(fd))) {
        const QString error = mServer->errorString();
        ::close(fd);
        Close();
        return Status::failure(QStringLiteral("The IDE's requests cannot be received: %1").arg(error));
    }
    return {};
}

bool IdeRequestServer::IsListening() const
{
    return mServer && mServer->isListening();
}

void IdeRequestServer::Close()
{
    // The connections go first, quietly: they are the server's children, and would report their
    // end to this object while it is being closed.
    for (QLocalSocket* socket : mConnections.keys()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    mConnections.clear();
    mTurnedAwayCount = 0;
    mWaiting.clear();
    if (QLocalServer* server = std::exchange(mServer, nullptr)) {
        server->disconnect(this);
        server->close();
        delete server;
    }
    // The file is removed only while it is still the one this server made.
    if (!mSocketFile.isEmpty()) {
        struct stat info = {};
        if (::lstat(mSocketFile.constData(), &info) == 0 && quint64(info.st_dev) == mSocketDevice &&
            quint64(info.st_ino) == mSocketInode)
            ::unlink(mSocketFile.constData());
        mSocketFile.clear();
    }
    mLock.Release();
}

void IdeRequestServer::Release()
{
    mReleased = true;
    Pump();
}

void IdeRequestServer::StopServing()
{
    if (mStopping)
        return;
    mStopping = true;
    for (const Waiting& waiting : std::exchange(mWaiting, {}))
        if (waiting.Socket && mConnections.contains(waiting.Socket.data()))
            Answer(waiting.Socket.data(), StoppedAnswer());
    if (mAnswering == 0)
        Q_EMIT allAnswered();
}

void IdeRequestServer::Answered()
{
    --mAnswering;
    if (mStopping && mAnswering == 0)
        Q_EMIT allAnswered();
}

void IdeRequestServer::Accept()
{
    // Past both caps a connection is left in the queue, where its sender waits for an answer, rather
    // than closed unanswered: it is taken when another one ends.
    while (mServer && mServer->hasPendingConnections() && mConnections.size() < 2 * qsizetype(mLimits.MaxConnections)) {
        QLocalSocket* socket = mServer->nextPendingConnection();
        if (!socket)
            break;
        // Over the cap a sender still learns that the program is busy, not that none runs.
        const bool turnedAway = mConnections.size() - mTurnedAwayCount >= mLimits.MaxConnections;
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

void IdeRequestServer::AcceptLater()
{
    if (mAcceptQueued || !mServer || !mServer->hasPendingConnections())
        return;
    mAcceptQueued = true;
    QTimer::singleShot(0, this, [this] {
        mAcceptQueued = false;
        Accept();
    });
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
    AcceptLater();
}

IdeAnswer IdeRequestServer::BusyAnswer()
{
    return IdeAnswer{IdeStatus::Busy, QStringLiteral("Kestrel is busy with too many requests; try again later.")};
}

IdeAnswer IdeRequestServer::StoppedAnswer()
{
    return IdeAnswer{IdeStatus::Failed, QStringLiteral("Kestrel quit before the job could run.")};
}

IdeAnswer IdeRequestServer::QuittingAnswer()
{
    return IdeAnswer{IdeStatus::Failed, QStringLiteral("Kestrel is quitting.")};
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
    if (mStopping) {
        Answer(socket, QuittingAnswer());
        return;
    }
    // Opening may show dialogs: not inside the socket's handler. The answer waits for that turn
    // too: should the program begin to quit meanwhile, the document is not taken, and the second
    // start opens it itself.
    QTimer::singleShot(0, this, [this, socket = QPointer<QLocalSocket>(socket), document = std::move(path).value()] {
        if (mStopping) {
            if (socket)
                Answer(socket.data(), QuittingAnswer());
            return;
        }
        if (socket)
            Answer(socket.data(), IdeAnswer{IdeStatus::Handled, {}});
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
    if (mStopping) {
        Answer(socket, StoppedAnswer());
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
    if (!mReleased || mPumping || mStopping)
        return;
    mPumping = true;
    while (mReleased && !mStopping && !mWaiting.empty()) {
        Waiting next = std::move(mWaiting.front());
        mWaiting.pop_front();
        // The sender has gone: no one waits for this job.
        if (!next.Socket || !mConnections.contains(next.Socket.data()))
            continue;
        // Everything up to the push of the request's job happens here, and nothing of it may
        // wait for the user: the request and those behind it would wait too.
        const NoNestedLoop noWaiting;
        ++mAnswering;
        Serve(next.Socket, std::move(next.Request));
    }
    mPumping = false;
}

QCoro::Task<> IdeRequestServer::Serve(QPointer<QLocalSocket> socket, IdeRequest request)
{
    const QPointer<IdeRequestServer> server(this);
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
    // A job that never ran because the program began to quit was stopped by it: the sender does
    // not learn that nothing was asked for.
    if (server && server->mStopping && answer.Status == IdeStatus::NotHandled)
        answer = StoppedAnswer();
    // The sender may have given up while the job ran; the server may be gone too.
    if (socket)
        Answer(socket.data(), answer);
    if (server)
        server->Answered();
}

void IdeRequestServer::Answer(QLocalSocket* socket, const IdeAnswer& answer)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(IdeMessage::EncodeAnswer(answer));
    // Handed to the system now, not on a later turn of the event loop: a program that quits (a
    // signal's quit ends the loop once the stopped jobs are answered) would drop it unsent.
    socket->flush();
    // Closes once the answer is written; the disconnected signal then forgets the connection.
    socket->disconnectFromServer();
}
