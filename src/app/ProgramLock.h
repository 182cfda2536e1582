#pragma once

#include <QString>

// The lock that decides which of this user's Kestrels serves the IDE's socket: a file beside the
// socket, locked (flock) for as long as the program serves. The system releases it when the
// process ends, however it ends, so the file a crashed program leaves is simply locked again by the
// next start. Two starts at the same moment cannot both hold it.
class ProgramLock final
{
public:
    ProgramLock() = default;
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;
    ~ProgramLock();

    enum class Taken {
        Yes,
        HeldElsewhere, // another program (or another lock in this one) holds it
        Failed,        // the file could not be made or opened; *why says why
    };
    // Takes the lock at path without waiting; the file is created (mode 0600) when missing.
    Taken Take(const QString& path, QString* why = nullptr);
    void Release();
    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};
