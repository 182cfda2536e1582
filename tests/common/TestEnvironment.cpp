#include "common/TestEnvironment.h"

#include "platform/ProgramBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

namespace {
QTemporaryDir*& homeDir()
{
    static QTemporaryDir* dir = nullptr;
    return dir;
}
} // namespace

namespace TestEnvironment {

void IsolateHome()
{
    if (!homeDir()) {
        homeDir() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kestrel-test-XXXXXX"));
        homeDir()->setAutoRemove(true);
    }
    const QByteArray home = homeDir()->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/run");
    QDir().mkpath(QString::fromUtf8(home + "/run"));
    QFile::setPermissions(QString::fromUtf8(home + "/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStandardPaths::setTestModeEnabled(false);
}

void UseBuiltBundle()
{
    ProgramBundle::SetContentsFolderForTesting(QStringLiteral(KESTREL_BUNDLE_DIR "/Contents"));
}

QString Home()
{
    return homeDir() ? homeDir()->path() : QString();
}

void RemoveHome()
{
    QTemporaryDir*& dir = homeDir();
    if (!dir)
        return;
    if (!qEnvironmentVariableIsEmpty("KESTREL_KEEP_TEST_HOME")) {
        dir->setAutoRemove(false);
        std::fprintf(stderr, "test home kept: %s\n", qPrintable(dir->path()));
    }
    delete dir;
    dir = nullptr;
}

QString ScreenshotPath(const QString& name)
{
    const QString folder = Home() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool WriteScript(const QString& path, const QByteArray& body)
{
    if (!WriteFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

pid_t GoneProcessId()
{
    char program[] = "/bin/true";
    char* const arguments[] = {program, nullptr};
    char* const environment[] = {nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, arguments, environment) != 0)
        return 0;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? pid : 0;
}

} // namespace TestEnvironment
