#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Builds folder trees for the signing tests inside a temporary folder: files with permission bits,
// folders, and symbolic links, each given by a path relative to the root.
class SigningFixture final
{
public:
    explicit SigningFixture(const QString& root) : mRoot(root) {}

    const QString& Root() const { return mRoot; }
    QString Path(const QString& relative) const { return mRoot + QLatin1Char('/') + relative; }

    // Writes a file (creating its folders) with the given permission bits (e.g. 0755).
    void File(const QString& relative, const QByteArray& contents = "x", unsigned mode = 0644) const;
    void Folder(const QString& relative) const;
    // A symbolic link at relative whose text is target, verbatim.
    void Link(const QString& relative, const QString& target) const;
    // A framework at relative (…/Name.framework) with version folder A, Current -> A and the usual
    // top-level links.
    void Framework(const QString& relative) const;
    // A minimal application bundle at relative: Contents/Info.plist and an executable.
    void App(const QString& relative) const;

    unsigned Mode(const QString& relative) const; // permission bits of the item itself
    QByteArray Read(const QString& relative) const;

    // The tests run as root in some places, where permission bits do not stop reading.
    static bool PermissionsBindUs();

private:
    QString mRoot;
};

// Readable failure messages for strings and lists of strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
