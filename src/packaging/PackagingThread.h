#pragma once

#include "packaging/PackagingJob.h"

// The job behind "Create Installer" with "App Store Compatible" on: one signed
// "productbuild --component" of the target bundle into the destination folder. It needs an
// installer identity; without one it asks for it and brings the Installer pane forward.
class PackagingThread final : public PackagingJob
{
    Q_OBJECT

public:
    explicit PackagingThread(JobWindow* window);
    ~PackagingThread() override;

    static QString NoIdentityTitle() { return QStringLiteral("No installer signing certificate selected"); }
    static QString NoIdentityMessage() { return QStringLiteral("Please select a signing certificate and try again"); }
    static QString ErrorPrefix() { return QStringLiteral("Build Error: "); }

protected:
    QCoro::Task<bool> Package() override;
};
