#pragma once

#include "platform/Seam.h"

class QUrl;

// Hands a URL to the user's default handler (mail program, browser, file manager). Tests install
// a fake that records the URLs instead of starting anything.
class UrlOpener : public Seam<UrlOpener>
{
public:
    virtual ~UrlOpener() = default;
    // Whether the system accepted the URL; it does not wait for the handler to finish.
    virtual bool Open(const QUrl& url) = 0;

    // The system's default handlers (QDesktopServices).
    static UrlOpener& Fallback();
};
