#include "app/RunningProgram.h"

#include "app/IdeRequestServer.h"
#include "app/IdeSocket.h"
#include "app/IdeWire.h"

#include <QFile>

#include <thread>

namespace RunningProgram {

namespace {

using IdeSocket::Clock;

Handed sendOne(const std::string& socketPath, const QString& document, Clock::time_point deadline, std::string* why)
{
    const IdeWire::Outcome<std::string> frame = IdeWire::EncodeOpenDocument(document.toStdString());
    if (!frame)
        return Handed::Refused;
    IdeSocket::Connection connection;
    switch (IdeSocket::Connect(socketPath, deadline, &connection, why)) {
    case IdeSocket::Reached::Connected:
        break;
    case IdeSocket::Reached::NotPrivate:
        return Handed::NotPrivate;
    case IdeSocket::Reached::NotListening:
    case IdeSocket::Reached::Failed:
        return Handed::NotListening;
    }
    std::string payload;
    if (IdeSocket::Exchange(connection, *frame.Value, deadline, &payload) != IdeSocket::Exchanged::Answered)
        return Handed::NoAnswer;
    const IdeWire::Outcome<IdeWire::Answer> answer = IdeWire::DecodeAnswer(payload);
    if (!answer)
        return Handed::NoAnswer;
    switch (answer.Value->Status) {
    case IdeStatus::Handled:
        return Handed::Taken;
    case IdeStatus::Failed:
        return Handed::Quitting;
    case IdeStatus::NotHandled:
    case IdeStatus::Busy:
        break;
    }
    return Handed::Refused;
}

Handed handOverUntil(const QStringList& documents, const QString& socketPath, Clock::time_point deadline,
                     std::string* why)
{
    const std::string path = QFile::encodeName(socketPath).toStdString();
    const QStringList items = documents.isEmpty() ? QStringList{QString()} : documents;
    bool taken = false;
    for (const QString& item : items) {
        const Handed handed = sendOne(path, item, deadline, why);
        // The documents it took before go with it: this start opens them all.
        if (handed == Handed::Quitting)
            return handed;
        // A program that answered once is there: what it refuses later is not a reason to start.
        if (handed == Handed::Taken)
            taken = true;
        else if (!taken)
            return handed;
    }
    return Handed::Taken;
}

} // namespace

Handed HandOver(const QStringList& documents, const QString& socketPath, int timeoutMs)
{
    std::string why;
    return handOverUntil(documents, socketPath, Clock::now() + std::chrono::milliseconds(timeoutMs), &why);
}

Start Claim(IdeRequestServer& server, const QStringList& documents, const QString& socketPath, QString* unavailable,
            int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Once the program that serves has said it quits, its socket may go unanswered or away before
    // its lock does: that is its end coming, not a program that hangs.
    bool holderQuits = false;
    for (;;) {
        const Status listening = server.Listen(socketPath);
        if (listening)
            return Start::Serve;
        if (!server.AnotherProgramServes()) {
            if (unavailable)
                *unavailable = listening.error();
            return Start::Serve;
        }
        std::string why;
        switch (handOverUntil(documents, socketPath, deadline, &why)) {
        case Handed::Taken:
            return Start::HandedOver;
        case Handed::NotPrivate:
            if (unavailable)
                *unavailable = QString::fromStdString(why);
            return Start::NotAnswering;
        case Handed::Refused:
            return Start::NotAnswering;
        case Handed::NoAnswer:
            if (!holderQuits)
                return Start::NotAnswering;
            break;
        case Handed::Quitting:
            holderQuits = true;
            break;
        case Handed::NotListening:
            break;
        }
        // The lock is held but nothing listens yet: the other program is starting, or ending, and
        // then a later round takes the lock.
        if (Clock::now() >= deadline)
            return holderQuits ? Start::HolderQuits : Start::NotAnswering;
        std::this_thread::sleep_for(std::chrono::milliseconds(holderQuits ? 20 : 5));
    }
}

QString NotAnsweringMessage()
{
    return QStringLiteral("The running Kestrel does not answer.");
}

QString HolderQuitsMessage()
{
    return QStringLiteral("The running Kestrel is quitting; start Kestrel again once it has ended.");
}

} // namespace RunningProgram
