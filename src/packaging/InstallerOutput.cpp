/*
 * Stages an installer in a private folder and moves it into place by a rename. Prepare must
 * succeed before the tools run, and Commit comes after them; the destructor discards whatever is
 * still there, so leaving early at any point cleans up.
 */
#include "packaging/InstallerOutput.h"

#include "signing/FolderWalk.h"
#include "support/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

InstallerOutput::InstallerOutput(QString destinationFile) : mDestination(std::move(destinationFile)) {}

InstallerOutput::~InstallerOutput()
{
    Discard();
}

Status InstallerOutput::Prepare()
{
    const QFileInfo destination(mDestination);
    const QString folder = destination.path();
    TemporaryFiles::RemoveLeftOvers(folder, TemporaryFiles::Depth::Folder);
    // Private to this user, so nobody else can put a link where the tools write.
    int error = EEXIST;
    // Only a name already taken leads to another attempt, at most 100 in all; any other error ends
    // the loop and is the one reported.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString candidate = folder + QLatin1Char('/') + TemporaryFiles::TwinName(destination.fileName(), attempt);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
            mFolder = candidate;
            mBuildPath = candidate + QLatin1Char('/') + destination.fileName();
            return {};
        }
        error = errno;
    }
    return Status::failure(QStringLiteral("Cannot create a folder in “%1”: %2").arg(folder, qt_error_string(error)));
}

bool InstallerOutput::Written() const
{
    // The path is empty before Prepare and after Discard, which counts as not written.
    return !mBuildPath.isEmpty() && FolderWalk::TypeOf(FolderWalk::ToPath(mBuildPath)) == fs::file_type::regular;
}

Status InstallerOutput::Commit()
{
    if (!Written())
        return Status::failure(QStringLiteral("“%1” was not written.").arg(mDestination));
    // The private folder lies beside the destination, so this is normally a rename within one file
    // system, which replaces the old file in a single step.
    if (::rename(QFile::encodeName(mBuildPath).constData(), QFile::encodeName(mDestination).constData()) != 0)
        return Status::failure(QStringLiteral("Cannot replace “%1”: %2").arg(mDestination, qt_error_string(errno)));
    Discard();
    return {};
}

void InstallerOutput::Discard()
{
    if (mFolder.isEmpty())
        return;
    // Taking an error code keeps a failed removal from throwing, which matters because the
    // destructor comes through here.
    std::error_code ec;
    // A link the tools may have left in it goes as a link.
    fs::remove_all(FolderWalk::ToPath(mFolder), ec);
    // Emptied so that the destructor's call after a Commit finds nothing to do.
    mFolder.clear();
    mBuildPath.clear();
}
