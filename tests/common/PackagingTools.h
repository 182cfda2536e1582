#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Stand-ins for pkgbuild, productbuild and pkgutil on the command search path, until this object
// goes. Each records the name it was started as, its working folder and its arguments, one record
// per call in one call log (CallLog), and answers as the real tool would:
// - pkgbuild --root R … P writes the sorted list of R's items into P;
// - productbuild --synthesize --package P D writes the distribution file (SetSynthesized) into D;
// - productbuild --resources R --distribution D … O writes D's text and then R's item names into
//   O; productbuild --component … O writes "component" into O; both then print that they wrote O;
// - pkgutil --check-signature O prints that the signature is good.
// Fail("pkgbuild"), Fail("synthesize"), Fail("build"), Fail("check") make that step print an error
// and exit 1; Fail("hang") makes the build wait until it is killed; Fail("silent") makes the build
// exit 0 without writing its output. A failing or hanging build has written "partial" first.
class PackagingTools final
{
public:
    struct Call
    {
        QString Program;
        QString Folder; // the working folder it ran in
        QStringList Arguments;
        bool operator==(const Call& other) const = default;
    };

    explicit PackagingTools(const QString& folder);
    ~PackagingTools();
    PackagingTools(const PackagingTools&) = delete;
    PackagingTools& operator=(const PackagingTools&) = delete;

    static QByteArray DefaultDistribution();
    void SetSynthesized(const QByteArray& xml) const;
    void Fail(const QString& step) const;
    // The calls once the tools have ended, and so far (while one may still be writing its record).
    QList<Call> Calls() const;
    QList<Call> CallsSoFar() const;
    // The programs called, in order ("productbuild --synthesize" counts as "synthesize").
    QStringList Steps() const;

private:
    QString LogPath() const;

    QString mFolder;
    QByteArray mOldPath;
};

void PrintTo(const PackagingTools::Call& call, std::ostream* os);
