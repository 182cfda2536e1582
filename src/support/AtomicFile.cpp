#include "support/AtomicFile.h"

#include <QSaveFile>

namespace AtomicFile {

QString Failure(const char* verb, const QString& path, QString why)
{
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return QStringLiteral("Could not %1 “%2”. %3").arg(QLatin1String(verb), path, why);
}

Status Write(const QString& path, const QByteArray& bytes, const char* verb)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(Failure(verb, path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::failure(Failure(verb, path, why));
    }
    if (!file.commit())
        return Status::failure(Failure(verb, path, file.errorString()));
    return {};
}

} // namespace AtomicFile
