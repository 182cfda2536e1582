#pragma once

#include <QString>

// Where the running program takes the IDE's requests. Kept apart from the request server so
// that kestrel-send, which needs only this and the messages, links nothing but Qt Core and Network.
namespace IdeChannel {

// <runtime folder>/<bundle identifier>.<user id>/ide-requests
QString SocketPath(const QString& bundleIdentifier = QStringLiteral(KESTREL_BUNDLE_IDENTIFIER));

} // namespace IdeChannel
