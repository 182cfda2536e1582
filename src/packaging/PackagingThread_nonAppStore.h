#pragma once

#include "packaging/PackagingJob.h"

// The job behind "Create Installer" with "App Store Compatible" off: in the working folder of the
// project package (see WorkingFolder) it builds a component package with pkgbuild, lets
// "productbuild --synthesize" write the distribution file, adds the installer's texts, picture and
// title to it, builds the installer into the destination folder, checks its signature when it was
// signed, removes the working folder and shows the destination folder.
class PackagingThread_nonAppStore final : public PackagingJob
{
    Q_OBJECT

public:
    explicit PackagingThread_nonAppStore(JobWindow* window);
    ~PackagingThread_nonAppStore() override;

    static QString ComponentErrorPrefix() { return QStringLiteral("Error creating component: "); }
    static QString SynthesizeErrorPrefix() { return QStringLiteral("Error in synthesize: "); }
    static QString XmlErrorTitle() { return QStringLiteral("Error Loading XML"); }
    static QString BuildErrorPrefix() { return QStringLiteral("Error Building Installer: "); }
    static QString NotSignedLine() { return QStringLiteral("Installer not signed. (No ceritficate selected)"); }
    // The installer's texts and pictures that are links, which the installer leaves out.
    static QString LinkedResourcesLine(const QStringList& names);

protected:
    QCoro::Task<bool> Package() override;

private:
    // The step's pause after its status: lets the window show it.
    QCoro::Task<> BeginStep(const QString& status, double progress);
    QCoro::Task<bool> PopulateXML(const QString& distribution);
};
