#pragma once

#include <QString>
#include <QStringList>

class IdeRequestServer;

// One program per user: a start either serves the IDE's socket (it holds the lock beside it) or
// hands its documents to the program that does, instead of working on the same projects beside it.
namespace RunningProgram {

enum class Handed {
    Taken,        // the running program took every document
    Refused,      // it answered, but would not take them
    NotListening, // nothing listens at the socket (yet)
    NotPrivate,   // the socket, its folder or who listens is not this user's: nothing was sent there
    NoAnswer,     // it did not answer in time
    Quitting,     // it is quitting and takes nothing; what it took before goes with it
};

// Hands each document (absolute paths; none: the running program only comes forward) to the
// program listening at socketPath, waiting for each answer until timeoutMs has passed. Blocks:
// for start-up, before the event loop.
Handed HandOver(const QStringList& documents, const QString& socketPath, int timeoutMs = 5000);

enum class Start {
    Serve,        // this start serves; the server listens (or the channel cannot be had: see the server)
    HandedOver,   // the program that serves took this start's documents: end this one
    NotAnswering, // a program serves but did not answer within the time: end this one, without serving
    HolderQuits,  // the program that serves is quitting, and had not ended within the time: end this one
};

// Decides who serves: listens with server at socketPath when this start takes the lock; otherwise
// hands the documents over to the program that holds it, waiting up to timeoutMs for it to listen
// and answer (and taking the lock after all if that program ends meanwhile). A program that says it
// is quitting is waited for, within the same time, and this start then serves and opens every one
// of its documents itself: what the quitting program took goes with it. A start that cannot
// have the channel for another reason (its folder is someone else's) serves without it, and
// *unavailable says why; so it does for a start that ends because what holds the channel is not
// this user's. Blocks, like HandOver.
Start Claim(IdeRequestServer& server, const QStringList& documents, const QString& socketPath,
            QString* unavailable = nullptr, int timeoutMs = 5000);

// What a start that gets NotAnswering says.
QString NotAnsweringMessage();
// What a start that gets HolderQuits says.
QString HolderQuitsMessage();

} // namespace RunningProgram
