#pragma once

#include <QObject>

// Whether idle scrollers hide: the setting "AppleShowScrollBars" when the user has one ("Always"
// in any letter case keeps them shown), else the style's own choice. Canvases follow changes
// through changed(), which a style change or a test emits.
class ScrollerPreference final : public QObject
{
    Q_OBJECT

public:
    static ScrollerPreference& Instance();

    bool AutoHides() const;
    // The style's preferred scrollers changed: tells every canvas.
    void NotifyChanged(bool autoHides);

Q_SIGNALS:
    void changed(bool autoHides);

private:
    ScrollerPreference() = default;
};
