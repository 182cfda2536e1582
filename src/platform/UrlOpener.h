#pragma once

class QUrl;

// Hands a URL to the user's default handler (mail program, browser, file manager). Tests install
// a fake that records the URLs instead of starting anything.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Whether the system accepted the URL; it does not wait for the handler to finish.
    virtual bool Open(const QUrl& url) = 0;

    // The opener in use: the installed one, else the system's.
    static UrlOpener& Current();
    // Installs an opener (not owned; null restores the system's) and returns the previous one.
    static UrlOpener* SetCurrent(UrlOpener* opener);
};

// The system's default handlers, through QDesktopServices.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool Open(const QUrl& url) override;
};
