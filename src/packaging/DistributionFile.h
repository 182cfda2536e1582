#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

// The distribution file that "productbuild --synthesize" writes, extended with the installer's
// resources and title. The elements are added as text just before the root element's end tag, so
// everything else in the file stays byte for byte as the tool wrote it.
namespace DistributionFile {

struct Additions
{
    // Which files the resources folder holds.
    bool Background = false;
    bool License = false;
    bool ReadMe = false;
    bool Welcome = false;
    bool Conclusion = false;
    // The Installer pane's menu texts ("Bottom Right", "To Fit").
    QString Align;
    QString Scale;
    // Empty: no title element.
    QString Title;
};

// A menu text as the installer expects it: lower case, blanks removed ("Top Left" -> "topleft").
QString MenuValue(const QString& text);

// The file with the elements added at the end of its root element: background, license, readme,
// welcome, conclusion and title, each only when present. Fails, saying why, on a file that is not
// well-formed XML in UTF-8.
Result<QByteArray> Extend(const QByteArray& xml, const Additions& additions);

} // namespace DistributionFile
