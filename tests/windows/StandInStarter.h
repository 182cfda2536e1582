#pragma once

#include "common/TestEnvironment.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessStarter.h"
#include "platform/ToolRequest.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// Starts stand-in scripts in place of the tools named, recording every request as made, for its
// own lifetime. A tool mapped to an empty script body is missing; one not mapped starts as asked.
// The starter runs on the tool threads, so the requests come in no fixed order across tools.
class StandInStarter final
{
public:
    explicit StandInStarter(QString folder) : mFolder(std::move(folder))
    {
        ProcessStarter::Install([this](ChildProcess& process, const ToolRequest& request) {
            ToolRequest changed = request;
            {
                const QMutexLocker lock(&mLock);
                mRequests.append(request);
                if (mScripts.contains(request.Program))
                    changed.Program = mScripts.value(request.Program);
            }
            ProcessStarter::StartDirectly(process, changed);
        });
    }
    ~StandInStarter() { ProcessStarter::Install({}); }
    StandInStarter(const StandInStarter&) = delete;
    StandInStarter& operator=(const StandInStarter&) = delete;

    // The tool runs this shell script body.
    void Script(const QString& program, const QByteArray& body)
    {
        const QString path = mFolder + QLatin1Char('/') + program + QString::number(++mCount);
        TestEnvironment::WriteScript(path, body);
        const QMutexLocker lock(&mLock);
        mScripts.insert(program, path);
    }
    void Missing(const QString& program)
    {
        const QMutexLocker lock(&mLock);
        mScripts.insert(program, mFolder + QStringLiteral("/no-such-tool"));
    }

    // The requests made so far, in the order they reached the starter.
    QList<ToolRequest> Requests() const
    {
        const QMutexLocker lock(&mLock);
        return mRequests;
    }

private:
    QString mFolder;
    mutable QMutex mLock;
    QList<ToolRequest> mRequests;
    QHash<QString, QString> mScripts;
    int mCount = 0;
};
