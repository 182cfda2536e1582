#include "app/IdeChannel.h"

#include <QStandardPaths>

#include <unistd.h>

namespace IdeChannel {

QString SocketPath(const QString& bundleIdentifier)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QStringLiteral("%1/%2.%3/ide-requests").arg(runtime, bundleIdentifier).arg(::geteuid());
}

} // namespace IdeChannel
