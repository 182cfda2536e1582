#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What the Property List pane knows of Info.plist keys: the common keys of its "Add Common
// Values" pop-up, the application categories, and a help text per key. Constant data.
namespace InfoPlistCatalogue {

// The pop-up's rows, separated by CR: item text, TAB, type ("String" or "Boolean"); the title and
// the "-" separators have no type.
QString CommonKeysText();
// The category menu's lines, separated by LF: "-" headings, else title, TAB, identifier.
QString CategoriesText();
// Entries of "//", LF, key, LF, help text.
QString HelpSourceText();

struct CommonKey
{
    QString Text;
    QString Type; // empty for the title and separators
    bool IsSeparator() const { return Text == QLatin1String("-"); }
};
QList<CommonKey> CommonKeys();

struct Category
{
    QString Title;
    QString Identifier; // empty for a heading
};
QList<Category> Categories();

// Key -> help text, parsed from the help source; built once and shared by every pane.
const QHash<QString, QString>& HelpDictionary();
// The help text of a key, matched without regard to letter case; empty when there is none.
QString HelpFor(const QString& key);

} // namespace InfoPlistCatalogue
