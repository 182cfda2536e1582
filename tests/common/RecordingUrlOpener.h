#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

// Records the URLs the program hands to the system instead of opening them.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool Open(const QUrl& url) override
    {
        Opened.append(url);
        return true;
    }
    QList<QUrl> Opened;
};
