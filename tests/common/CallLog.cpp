#include "common/CallLog.h"

#include "common/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace CallLog {

QByteArray Append(const QString& log, const QList<QByteArray>& fields, bool withArguments)
{
    // The test folders hold no single quote.
    QByteArray script = "sep='\x1f'\n"
                        "rec=";
    for (qsizetype i = 0; i < fields.size(); ++i)
        script += (i == 0 ? "" : "${sep}") + fields.at(i);
    script += "\n";
    if (withArguments)
        script += "for a in \"$@\"; do rec=\"$rec${sep}$a\"; done\n";
    // The record is built first and goes out with one printf: one write to the end of the log.
    script += "printf '%s\\n' \"$rec\" >> '" + QFile::encodeName(log) + "'\n";
    return script;
}

Contents Read(const QString& log)
{
    Contents contents;
    const QString text = QString::fromUtf8(TestEnvironment::ReadFile(log));
    QStringList lines = text.split(QLatin1Char('\n'));
    // After the last line end: a record still being written, or nothing.
    contents.Partial = lines.takeLast();
    for (const QString& line : lines)
        contents.Records.append(line.split(QChar(0x1f)));
    return contents;
}

QList<QStringList> Records(const QString& log)
{
    const Contents contents = Read(log);
    if (!contents.Partial.isEmpty())
        ADD_FAILURE() << "a call record without its line end in " << log.toStdString() << ": "
                      << contents.Partial.toStdString();
    return contents.Records;
}

} // namespace CallLog
