#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One run of an external tool. The tool is started with this argument list and never through a
// shell, so no path or name passed here can change what runs.
struct ToolRequest
{
    // A path, or a bare name looked up on the command search path.
    QString Program;
    QStringList Arguments;
    // Variables set for the tool on top of the program's own environment.
    QMap<QString, QString> Environment;
    // Empty: the program's current folder.
    QString WorkingDirectory;
    // Milliseconds after which the tool is killed; 0 means no limit.
    int TimeoutMs = 0;
    // Output kept at most; the rest is dropped and the result says so.
    qsizetype OutputLimit = 16 * 1024 * 1024;
};
