/*
 * Small stateless helpers that build text from their arguments: lines ended by a carriage return,
 * shell-style escaping, splitting a file name at its last dot, and choosing an article. The two
 * name functions share lastComponent, so they cut the same component at the same dot.
 */
#include "support/GeneralMethods.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace GeneralMethods {

void AppendLine(QString& text, const QString& line)
{
    text += line;
    text += QChar(13);
}

QString ShellPath(const QString& path)
{
    static const QString special = QStringLiteral(" \t!\"#$&'()*,;<=>?[\\]^`{|}~");
    QString out;
    out.reserve(path.size() + 8);
    for (const QChar c : path) {
        // A backslash before a line break is a line continuation to the shell and would vanish, so
        // the break gets its own quoted form.
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("$'\\n'");
            continue;
        }
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString AppDisplayName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

static QString lastComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes go first, so "/a/b.app/" gives "b.app"; a lone "/" gives an empty name.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString NameWithoutExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString nameExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString IndefiniteArticle(const QString& name)
{
    const QChar first = name.isEmpty() ? QChar() : name.front().toLower();
    return QString(QStringLiteral("aeiou")).contains(first) && !first.isNull() ? QStringLiteral("an")
                                                                               : QStringLiteral("a");
}

} // namespace GeneralMethods
