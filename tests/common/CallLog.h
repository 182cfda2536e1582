#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The log in which stand-in tools note their calls. One record is one line, its fields separated
// by \037 (no field holds that byte or a line end), appended with one write: the stand-ins of one
// test run side by side, and records written in pieces would interleave. A record stays well under
// the shell's output buffer (a few KiB), which the shell writes at once.
namespace CallLog {

// Shell lines for a stand-in's script that append one record to log: the given shell words (each
// expanded when the script runs, e.g. "\"$0\"" or "start"), then the script's own arguments unless
// withArguments is false.
QByteArray Append(const QString& log, const QList<QByteArray>& fields, bool withArguments = true);

struct Contents
{
    QList<QStringList> Records; // the whole lines, in order
    QString Partial;            // a last line a tool is still writing (no line end yet)
};

// Reads log as it is now; a missing log holds nothing. For reads while tools may still write.
Contents Read(const QString& log);

// The records of a log the tools have finished with: a partial last line fails the test, since
// nothing can still be writing it.
QList<QStringList> Records(const QString& log);

} // namespace CallLog
