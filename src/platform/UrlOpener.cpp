#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {

UrlOpener*& installed()
{
    static UrlOpener* opener = nullptr;
    return opener;
}

} // namespace

UrlOpener& UrlOpener::Current()
{
    static DesktopUrlOpener desktop;
    return installed() ? *installed() : desktop;
}

UrlOpener* UrlOpener::SetCurrent(UrlOpener* opener)
{
    return std::exchange(installed(), opener);
}

bool DesktopUrlOpener::Open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
