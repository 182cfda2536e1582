#pragma once

#include "app/IdeMessage.h"
#include "app/ProgramLock.h"
#include "support/Result.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>

class QLocalServer;
class QLocalSocket;

// Where the IDE's requests arrive: a local socket that only the user who runs the program can
// reach, in a folder of its own (mode 0700) in the user's runtime folder. Each connection carries
// one request and gets one answer (see IdeWire), sent when the request's job has ended. The server
// that listens holds the user's ProgramLock beside the socket: one program per user answers.
//
// A second start of the program hands its documents over on the same socket (see IdeMessage);
// on the next turn of the event loop each is answered and passed to the open handler, or, once
// the program quits, answered as failed and not taken: the second start then serves itself.
//
// Requests wait until Release (the program's open event), then are handed to the handler one at
// a time, in the order they arrived; the next is handed over as soon as the handler has pushed
// its job, so long jobs do not hold up the queue. Nothing here blocks the event loop: a client
// that sends nothing is dropped after a few seconds, a malformed request is answered at once, and
// connections and waiting requests are capped: beyond the caps a request is answered Busy, and
// beyond as many again a connection waits in the system's queue (deep, so that a burst of senders
// is never refused) until one ends. A request whose sender has gone before its job starts runs no
// job.
class IdeRequestServer final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<IdeAnswer>(IdeRequest)>;
    // A handler that is also told whether the request's sender still waits for the answer.
    using SenderWaiting = std::function<bool()>;
    using WatchingHandler = std::function<QCoro::Task<IdeAnswer>(IdeRequest, SenderWaiting)>;
    // Gets each document a second start hands over; an empty path when it named none.
    using OpenHandler = std::function<void(const QString& path)>;

    struct Limits
    {
        int ReceiveTimeoutMs = 5000; // a client must have sent its whole request by then
        int MaxConnections = 256;    // beyond this, new requests are answered Busy (as many again), then closed
        int MaxWaiting = 128;        // requests waiting for their turn; beyond this, refused
        int ListenBacklog = 4096;    // connections the system queues before they are taken (set at Listen)
    };

    explicit IdeRequestServer(Handler handler, QObject* parent = nullptr);
    ~IdeRequestServer() override;

    // <runtime folder>/<bundle identifier>.<user id>/ide-requests. The sender finds the program
    // here; both use the built-in bundle identifier unless told otherwise.
    static QString SocketPath(const QString& bundleIdentifier = QStringLiteral(KESTREL_BUNDLE_IDENTIFIER));

    // Listens at socketPath. Its folder is created with mode 0700, or tightened to it; a folder
    // that is a link or belongs to another user is refused, and one that others could write to is
    // rid of every entry that is not this user's first (Listen fails when one cannot be removed).
    // The lock beside the socket is taken first: while another program holds it, or a program of
    // this user answers at the path, Listen fails and AnotherProgramServes() says so. The socket file
    // (mode 0600) replaces one a program that has ended left behind in one step, so a sender never
    // finds the path empty meanwhile.
    Status Listen(const QString& socketPath = SocketPath());
    bool IsListening() const;
    // The last Listen failed because another program serves the path.
    bool AnotherProgramServes() const { return mAnotherProgramServes; }
    void Close();

    // The lock file that goes with a socket path.
    static QString LockPath(const QString& socketPath);

    // Lets waiting requests through; until then they are only received and kept.
    void Release();
    bool IsReleased() const { return mReleased; }

    // The program quits: the requests still waiting for their turn, and those received from now
    // on, are answered as stopped at once, and so is a request being carried out whose job ends
    // without having run (its window closed before the job's turn). Hand-overs not yet passed to
    // the open handler are refused as failed from now on. Every received request is
    // answered before the program ends: allAnswered follows once none is being carried out.
    void StopServing();
    // A request has been handed to the handler and not yet answered.
    bool IsAnswering() const { return mAnswering > 0; }

Q_SIGNALS:
    // After StopServing, the last request being carried out has been answered.
    void allAnswered();

public:
    void SetLimits(const Limits& limits) { mLimits = limits; }
    // In place of the handler given at construction.
    void SetHandler(WatchingHandler handler) { mHandler = std::move(handler); }
    void SetOpenHandler(OpenHandler handler) { mOpenHandler = std::move(handler); }

    int ConnectionCount() const { return int(mConnections.size()); }
    int WaitingCount() const { return int(mWaiting.size()); }

private:
    struct Connection
    {
        QByteArray Buffer;
        bool Received = false;
        bool TurnedAway = false; // over the cap: its request is only answered Busy
    };
    struct Waiting
    {
        QPointer<QLocalSocket> Socket;
        IdeRequest Request;
    };

    void Accept();
    // Takes the connections that waited in the queue once there is room again.
    void AcceptLater();
    void Receive(QLocalSocket* socket);
    void Forget(QLocalSocket* socket);
    void Pump();
    // Reaches the server only through a guard once the handler has been called: the server may be
    // gone when the job ends. (A member rather than a static: clang 14 miscompiles free coroutines
    // under the fuzzing build's instrumentation.)
    QCoro::Task<> Serve(QPointer<QLocalSocket> socket, IdeRequest request);
    static void Answer(QLocalSocket* socket, const IdeAnswer& answer);

    void Open(QLocalSocket* socket, const QByteArray& payload);
    static IdeAnswer BusyAnswer();
    static IdeAnswer StoppedAnswer();
    // A hand-over that came while the program quits.
    static IdeAnswer QuittingAnswer();
    void Answered();

    WatchingHandler mHandler;
    OpenHandler mOpenHandler;
    int mTurnedAwayCount = 0;
    Limits mLimits;
    QLocalServer* mServer = nullptr;
    ProgramLock mLock;
    bool mAnotherProgramServes = false;
    // The socket file this server made, removed by Close while it is still that file.
    QByteArray mSocketFile;
    quint64 mSocketDevice = 0;
    quint64 mSocketInode = 0;
    bool mAcceptQueued = false;
    QHash<QLocalSocket*, Connection> mConnections;
    std::deque<Waiting> mWaiting;
    bool mReleased = false;
    bool mPumping = false;
    bool mStopping = false;
    int mAnswering = 0; // requests handed to the handler and not yet answered
};
