/*
 * Reads the setting and the style afresh at each question and keeps no copy, so NotifyChanged just
 * passes on the value it is given. The shared object is never deleted and stays usable during
 * exit.
 */
#include "canvas/widgets/ScrollerPreference.h"

#include "support/Preferences.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>

ScrollerPreference& ScrollerPreference::Instance()
{
    static ScrollerPreference* preference = new ScrollerPreference;
    return *preference;
}

bool ScrollerPreference::AutoHides() const
{
    const QString value = Preferences::OpenDomain()->value(QStringLiteral("AppleShowScrollBars")).toString();
    if (!value.isEmpty())
        return value.compare(QLatin1String("Always"), Qt::CaseInsensitive) != 0;
    QStyle* style = QApplication::style();
    return style && style->styleHint(QStyle::SH_ScrollBar_Transient) != 0;
}

void ScrollerPreference::NotifyChanged(bool autoHides)
{
    Q_EMIT changed(autoHides);
}
