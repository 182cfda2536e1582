/*
 * Opens URLs through QDesktopServices, by one shared object made at the first call of Fallback.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopUrlOpener final : public UrlOpener
{
public:
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

UrlOpener& UrlOpener::Fallback()
{
    static DesktopUrlOpener desktop;
    return desktop;
}
