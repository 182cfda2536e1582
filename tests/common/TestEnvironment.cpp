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
#include <unistd.h>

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
    // The script is written by a shell of its own, never through a descriptor of this process:
    // a tool spawned meanwhile on another thread would hold a copy of that descriptor until its
    // exec, and running the script in that moment fails with "Text file busy". The new script
    // takes the old one's name at once, so a shell still reading the old one reads it whole.
    const QString bodyFile = path + QStringLiteral(".body");
    if (!WriteFile(bodyFile, "#!/bin/sh\n" + body))
        return false;
    const QByteArray from = QFile::encodeName(bodyFile);
    const QByteArray to = QFile::encodeName(path);
    char shell[] = "/bin/sh";
    char command[] = "cat \"$1\" > \"$2.new\" && chmod 755 \"$2.new\" && mv -f \"$2.new\" \"$2\"";
    char dashC[] = "-c";
    char name[] = "write-script";
    char* const arguments[] = {
        shell, dashC, command, name, const_cast<char*>(from.constData()), const_cast<char*>(to.constData()), nullptr};
    pid_t pid = 0;
    int status = 0;
    const bool written = ::posix_spawn(&pid, shell, nullptr, nullptr, arguments, environ) == 0 &&
                         ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QFile::remove(bodyFile);
    return written;
}

bool ProcessRunning(qint64 pid)
{
    // "pid (name) state ...": the name may hold spaces and brackets of its own.
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0 || end + 2 >= stat.size())
        return false;
    const char state = stat.at(end + 2);
    return state != 'Z' && state != 'X' && state != 'x';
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
