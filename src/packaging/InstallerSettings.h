#pragma once

#include "support/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The installer settings of a project: the "Installer" dictionary of its Info.xml and what the
// Installer pane edits. The texts and the background picture live in files beside it
// (InstallerResources).
struct InstallerSettings final
{
    QString InstallerCert;
    QString DestName;
    QString InstallerPath = QStringLiteral("/Applications");
    QString InstallerTitle;
    bool AppStoreCompatible = false;
    QString Scale = QStringLiteral("To Fit");
    QString Align = QStringLiteral("Center");
    // The destination folder's bookmark; empty when no destination is set.
    QByteArray DestinationBookmark;

    // Reads forgivingly: absent or mistyped keys take their defaults. An empty name becomes the
    // package's name without its extension followed by ".pkg"; without a stored destination the
    // default destination (the "DefaultDestinationBookmark" preference, Base64 lines) is taken.
    static InstallerSettings FromDictionary(const PlistValue& settings, const QString& packagePath,
                                            const QString& defaultDestinationBookmark);
    // Always the seven texts and the switch; "DestinationBookmark" only with a destination.
    PlistValue ToDictionary() const;

    bool operator==(const InstallerSettings& other) const = default;
};

// The items of the Align and Scale menus, in menu order.
const QStringList& InstallerAlignItems();
const QStringList& InstallerScaleItems();
// The menu item whose text equals stored ignoring case; current when none does.
QString MatchingMenuItem(const QStringList& items, const QString& stored, const QString& current);
