#pragma once

#include <QString>
#include <QStringList>

// The SysLog Monitor's watch: which name it follows and the syslog command line that follows it.
namespace SyslogQuery {

QString Program(); // "syslog", from the command search path

// The application name a project window's watch follows: the target bundle's name without its
// extension when there is a target, else the last "."-separated part of the project package's
// name without its extension (com.example.Sample.ksdoc gives Sample). Empty when neither gives one.
QString WatchedName(const QString& bundlePath, const QString& packagePath);

// -w -F std, then three queries joined by -o: the console facility's messages whose referring
// process matches name, and the messages whose text or sender matches it. The name is one argument
// each time, passed unchanged.
QStringList Arguments(const QString& name);

} // namespace SyslogQuery
