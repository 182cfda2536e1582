#include "support/ShellPath.h"

QString ShellPath(const QString& path)
{
    QString word;
    word.reserve(path.size() + 8);
    for (const QChar c : path) {
        // A shell drops a backslash together with the line break after it, hence the quotes.
        if (c == QLatin1Char('\n')) {
            word += QStringLiteral("'\n'");
            continue;
        }
        const bool plain = c.unicode() >= 0x80 || c.isLetterOrNumber() || QStringLiteral("-_./,:+@%=").contains(c);
        if (!plain)
            word += QLatin1Char('\\');
        word += c;
    }
    return word;
}
