/*
 * Checks the items that the application copies for the IDE: their bytes, the scripts inside them
 * and the menu commands that put them on the clipboard. Parse() turns a container into a flat list
 * of fields while checking the format, and the item tests read names, ids and source lines from
 * that list and compare the bytes with stored files. For quoting, ScriptRunner evaluates a script
 * to its shell command, OsascriptArguments() lets a real shell split it, and AppleScriptString()
 * undoes the last layer, so the path that comes out can be compared with the one that went in. The
 * last tests trigger the copy actions and look at the clipboard and the notice.
 */
#include "app/IdeItems.h"
#include "app/widgets/App.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// An independent reader of the IDE's clipboard container: it checks every rule of the format
// (header, block length, string padding, group byte counts and closing ids, padding) and gives
// the fields as a flat list.
struct Field
{
    // The number of groups open around the field. A Grup and the EndG that closes it have the same
    // depth, and the fields between them are at least one deeper.
    int Depth;
    QByteArray Tag;
    QByteArray Type;
    QString Text;  // Strn
    // An EndG holds the id of the group it closes, and a Padn the number of its filler bytes.
    quint32 Value; // Int, or the group id of a Grup
};

struct Container
{
    QByteArray BlockType;
    quint32 ItemId = 0;
    // Counted from the start of the block at byte 20, so it includes the block's own header but
    // neither the 20 bytes before it nor the closing "EOF!".
    quint32 BlockLength = 0;
    qsizetype End = 0; // just after "EOF!"
    std::vector<Field> Fields;
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Reads four bytes, most significant first, at any alignment. There is no bounds check, so at + 4
// must not go past the end of bytes.
quint32 U32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Uses EXPECT throughout because GoogleTest's ASSERT macros work only in functions that return
// void. A failed check therefore does not stop the reading, and the places that could not go on
// have their own exits.
Container Parse(const QByteArray& bytes)
{
    Container c;
    EXPECT_EQ(bytes.left(4), QByteArray("RbBF"));
    EXPECT_EQ(U32(bytes, 4), 1u);
    EXPECT_EQ(U32(bytes, 8), 0u);
    EXPECT_EQ(U32(bytes, 12), 0u);
    EXPECT_EQ(U32(bytes, 16), 20u);
    EXPECT_EQ(bytes.mid(20, 4), QByteArray("Blok"));
    c.BlockType = bytes.mid(24, 4);
    c.ItemId = U32(bytes, 28);
    EXPECT_EQ(U32(bytes, 32), 0u);
    c.BlockLength = U32(bytes, 36);
    EXPECT_EQ(bytes.mid(40, 12), QByteArray(12, '\0'));
    // For a script item this is 20 + 1024 = 1044, and "EOF!" then takes the bytes up to 1048.
    const qsizetype blockEnd = 20 + qsizetype(c.BlockLength);
    EXPECT_LE(blockEnd + 4, bytes.size());
    struct Open
    {
        quint32 Id;
        // Where the closing EndG field of this group must begin, worked out from the group's byte
        // count.
        qsizetype End;
    };
    std::vector<Open> open;
    // The block header runs from byte 20 to 51: four bytes each for the tag, type, id, zero word
    // and length, then twelve zero bytes.
    qsizetype pos = 52;
    bool padded = false;
    // Padding has to be the last field, so the loop ends after it. The checks below then show
    // whether it reached exactly to the end of the block.
    while (pos < blockEnd && !padded) {
        // The depth is taken before a Grup is pushed, which gives the group field the depth of its
        // parent.
        Field f{int(open.size()), bytes.mid(pos, 4), bytes.mid(pos + 4, 4), {}, 0};
        pos += 8;
        if (f.Type == "Strn") {
            const qsizetype n = U32(bytes, pos);
            f.Text = QString::fromUtf8(bytes.mid(pos + 4, n));
            // Strings are filled up to a multiple of four: a length of 5 needs 3 spaces. The outer
            // remainder turns the 4 that a length of 8 would give into 0.
            const qsizetype spaces = (4 - n % 4) % 4;
            EXPECT_EQ(bytes.mid(pos + 4 + n, spaces), QByteArray(spaces, ' ')) << f.Tag.constData();
            pos += 4 + n + spaces;
        } else if (f.Type == "Int ") {
            f.Value = U32(bytes, pos);
            pos += 4;
            if (f.Tag == "EndG") {
                EXPECT_FALSE(open.empty());
                // The failed expectation above does not leave the function, and calling back() on
                // an empty vector is undefined.
                if (open.empty())
                    break;
                EXPECT_EQ(f.Value, open.back().Id);
                // An EndG field takes 12 bytes (tag, type, number) and pos is already past it, so
                // pos - 12 is where it began.
                EXPECT_EQ(pos - 12, open.back().End) << "group byte count of " << f.Value;
                open.pop_back();
                // Set again after the pop, since the depth taken at the top still counted the
                // group that this field closes.
                f.Depth = int(open.size());
            }
        } else if (f.Type == "Grup") {
            const qsizetype count = U32(bytes, pos);
            f.Value = U32(bytes, pos + 4);
            // The byte count starts right after the count itself and so includes the group id. A
            // group with no fields has a count of 4, which puts its end at pos + 8, just behind
            // the id.
            open.push_back(Open{f.Value, pos + 4 + count});
            pos += 8;
        } else if (f.Type == "Padn") {
            EXPECT_EQ(f.Tag, QByteArray("Padn"));
            const qsizetype n = U32(bytes, pos);
            EXPECT_EQ(bytes.mid(pos + 4, n), QByteArray(n, '*'));
            pos += 4 + n;
            f.Value = quint32(n);
            padded = true;
        } else {
            ADD_FAILURE() << "unknown field type " << f.Type.constData() << " at " << pos;
            // The length of an unknown type cannot be told, so the start of the next field is
            // lost. Leaving here keeps padded false, and the checks after the loop fail too.
            break;
        }
        c.Fields.push_back(f);
    }
    EXPECT_TRUE(open.empty());
    EXPECT_TRUE(padded);
    EXPECT_EQ(pos, blockEnd);
    EXPECT_EQ(c.BlockLength % 1024, 0u);
    EXPECT_EQ(bytes.mid(blockEnd, 4), QByteArray("EOF!"));
    c.End = blockEnd + 4;
    return c;
}

// The top-level fields (depth 0), as "Tag" or "Tag=value".
QStringList TopLevel(const Container& c)
{
    QStringList out;
    // EndG has to be left out by name, because the closing field of a top-level group has depth 0
    // as well.
    for (const Field& f : c.Fields)
        if (f.Depth == 0 && f.Tag != "EndG")
            out << QString::fromLatin1(f.Tag);
    return out;
}

QByteArray Golden(const char* name)
{
    // KESTREL_TEST_DATA must be a string literal, as it is joined with the folder name at compile
    // time.
    return TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/ide-items/") + QLatin1String(name));
}

} // namespace

TEST(IdeItems, ScriptItemsAreOneKilobyteBlockPaddedToFourKilobytes)
{
    struct Case
    {
        QByteArray Bytes;
        quint32 ItemId;
        const char* Name;
        quint32 Cont;
        quint32 StepAfter;
        QString Script;
        const char* Golden;
    };
    const Case cases[] = {
        {IdeItems::BuildScript(), 893216010, "Kestrel_Build_Script", 978894319, 2, IdeItems::BuildScriptText(),
         "build-script.bin"},
        {IdeItems::DebugBuildScript(), 1683230951, "Kestrel_Debug_Script", 880192281, 1,
         IdeItems::DebugBuildScriptText(), "debug-build-script.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Checked before parsing, because Parse() reads header words at fixed offsets without
        // looking at the size.
        ASSERT_EQ(c.Bytes.size(), 4096);
        const Container item = Parse(c.Bytes);
        EXPECT_EQ(item.BlockType, QByteArray("BSsc"));
        EXPECT_EQ(item.ItemId, c.ItemId);
        EXPECT_EQ(item.BlockLength, 1024u);
        // 20 bytes before the block, 1024 for the block and 4 for "EOF!". The remaining 3048 bytes
        // up to 4096 must be zero.
        EXPECT_EQ(item.End, 1048);
        EXPECT_EQ(c.Bytes.mid(1048), QByteArray(4096 - 1048, '\0'));
        // Stops the test here if the count is wrong, since the lines below index the fields
        // directly.
        ASSERT_EQ(item.Fields.size(), 6u);
        EXPECT_EQ(TopLevel(item), Texts({"Name", "Cont", "pasw", "StpA", "SCtx", "Padn"}))
            << TopLevel(item).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(item.Fields[0].Text, QLatin1String(c.Name));
        EXPECT_EQ(item.Fields[1].Value, c.Cont);
        EXPECT_TRUE(item.Fields[2].Text.isEmpty());
        EXPECT_EQ(item.Fields[3].Value, c.StepAfter);
        EXPECT_EQ(item.Fields[4].Text, c.Script);
        // Comes after the field checks, so that a difference has usually been named by one of them
        // before the whole byte arrays are compared.
        EXPECT_EQ(c.Bytes, Golden(c.Golden));
    }
}

TEST(IdeItems, ScriptTextsKeepTheirCommandsAndEndEachLineWithACarriageReturn)
{
    const QString build = IdeItems::BuildScriptText();
    const QString debug = IdeItems::DebugBuildScriptText();
    EXPECT_EQ(build.toUtf8().size(), 530);
    EXPECT_EQ(debug.toUtf8().size(), 479);
    for (const QString& script : {build, debug}) {
        EXPECT_TRUE(script.endsWith(QLatin1Char('\r')));
        EXPECT_FALSE(script.contains(QLatin1Char('\n')));
        // The final carriage return would otherwise leave an empty last entry, and last() would
        // not be the shell command.
        const QStringList lines = script.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.first(), QStringLiteral("dim scmd As String"));
        EXPECT_EQ(lines.last(), QStringLiteral("call doshellcommand(scmd,-1)"));
        EXPECT_TRUE(lines.contains(QStringLiteral(R"(scmd="osascript -e 'tell application ""Kestrel""' ")")));
    }
    // Gives the commands in the order of its own list, not in the order of the script, which is
    // why the positions are compared separately below. The apostrophe in "'Sign" keeps it from
    // matching inside "Debug Sign".
    const auto commands = [](const QString& script) {
        QStringList found;
        for (const char* command : {"Populate App Bundle", "Debug Sign", "'Sign", "Make Installer"})
            if (script.contains(QLatin1String(command)))
                found << QLatin1String(command);
        return found;
    };
    EXPECT_EQ(commands(build), Texts({"Populate App Bundle", "'Sign", "Make Installer"}));
    EXPECT_EQ(commands(debug), Texts({"Populate App Bundle", "Debug Sign"}));
    EXPECT_LT(build.indexOf(QLatin1String("Populate")), build.indexOf(QLatin1String("'Sign")));
    EXPECT_LT(build.indexOf(QLatin1String("'Sign")), build.indexOf(QLatin1String("Make Installer")));
}

namespace {

// Runs a build script the way the IDE would, for the subset of its language the scripts use:
// "dim" with an optional initial value, assignment, string literals ("" for a quote), "+",
// replaceall, and "call doshellcommand(...)", whose command is returned.
class ScriptRunner
{
public:
    // Public so that a test can supply the IDE's own variables, such as CurrentBuildLocation,
    // before calling Run(). Reading a name that is not here makes at() throw, which fails the
    // test.
    std::map<QString, QString> Vars;

    // Works through the script line by line, evaluating each assignment into Vars at once, so a
    // line can use only what earlier lines have set. The result is the command of the last
    // doshellcommand call, or an empty string if there is none.
    QString Run(const QString& script)
    {
        QString command;
        for (const QString& line : script.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
            mText = line;
            mPos = 0;
            if (Eat("call doshellcommand(")) {
                // Just the variable name is read; the rest of the call, such as the second
                // argument, is not looked at.
                command = Vars.at(Identifier());
                continue;
            }
            const bool declared = Eat("dim ");
            const QString name = Identifier();
            if (declared) {
                EXPECT_TRUE(Eat(" As String")) << line.toStdString();
                // A declared variable exists from here on, even when the line gives it no initial
                // value.
                Vars[name] = QString();
                if (!Eat(" = "))
                    continue;
            } else {
                Skip();
                EXPECT_TRUE(Eat("=")) << line.toStdString();
                Skip();
            }
            Vars[name] = Expression();
            // Text left over means that the line uses something outside the supported subset, or
            // has a space where Expression() does not allow one.
            EXPECT_EQ(mPos, mText.size()) << line.toStdString();
        }
        return command;
    }

private:
    // Moves past the token only when it is next in the line and otherwise leaves the position
    // alone, so callers can try one alternative after another. The comparison is case-sensitive.
    bool Eat(const char* token)
    {
        if (!mText.mid(mPos).startsWith(QLatin1String(token)))
            return false;
        mPos += qsizetype(std::strlen(token));
        return true;
    }
    void Skip()
    {
        while (mPos < mText.size() && mText.at(mPos) == QLatin1Char(' '))
            ++mPos;
    }
    QString Identifier()
    {
        const qsizetype start = mPos;
        while (mPos < mText.size() && (mText.at(mPos).isLetterOrNumber() || mText.at(mPos) == QLatin1Char('_')))
            ++mPos;
        return mText.mid(start, mPos - start);
    }
    QString Expression()
    {
        // Joins terms from left to right. Spaces are not skipped, so a "+" must follow its term
        // directly.
        QString value = Term();
        while (Eat("+"))
            value += Term();
        return value;
    }
    QString Term()
    {
        if (Eat("\"")) {
            QString s;
            for (;;) {
                // The doubled quote has to be tried before the single one, or the literal would
                // end at the first half of the pair. The source "a""b" gives a"b.
                if (Eat("\"\""))
                    s += QLatin1Char('"');
                else if (Eat("\""))
                    return s;
                else
                    s += mText.at(mPos++);
            }
        }
        const QString name = Identifier();
        if (name != QLatin1String("replaceall"))
            return Vars.at(name);
        EXPECT_TRUE(Eat("("));
        // The arguments are full expressions, so a replaceall may stand inside another one; the
        // inner call is then evaluated first.
        QString source = Expression();
        EXPECT_TRUE(Eat(","));
        const QString old = Expression();
        EXPECT_TRUE(Eat(","));
        const QString replacement = Expression();
        EXPECT_TRUE(Eat(")"));
        return source.replace(old, replacement);
    }

    QString mText;
    qsizetype mPos = 0;
};

// The arguments a shell gives osascript for the command line, with osascript replaced by a
// function that prints them.
QStringList OsascriptArguments(const QString& command, const QString& workingDirectory)
{
    QProcess shell;
    // A command that slips out of the quoting would run in this directory, so the caller can look
    // there for the files it leaves.
    shell.setWorkingDirectory(workingDirectory);
    // A shell function takes precedence over a program of the same name, so no real osascript
    // runs. Each argument is printed with the control character of octal code 036 after it, which
    // keeps arguments with spaces, quotes or line breaks apart when the output is split at the
    // same code.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("osascript() { for a in \"$@\"; do printf '%s\\036' \"$a\"; done; }; ") + command});
    EXPECT_TRUE(shell.waitForFinished(HangCeilingMs));
    // Unbalanced quotes make the shell fail with a syntax error, which shows up here together with
    // its message.
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // The character after the last argument would add an empty entry, which is skipped; an empty
    // argument would be dropped in the same way.
    return QString::fromUtf8(shell.readAllStandardOutput()).split(QChar(036), Qt::SkipEmptyParts);
}

// The text of an AppleScript string literal that ends the statement.
QString AppleScriptString(const QString& statement)
{
    const qsizetype open = statement.indexOf(QLatin1Char('"'));
    EXPECT_GE(open, 0);
    EXPECT_TRUE(statement.endsWith(QLatin1Char('"')));
    QString text;
    // Starts behind the opening quote and stops before the last character, which has just been
    // checked to be the closing one.
    for (qsizetype i = open + 1; i < statement.size() - 1; ++i) {
        QChar c = statement.at(i);
        if (c == QLatin1Char('\\'))
            c = statement.at(++i);
        else
            EXPECT_NE(c, QLatin1Char('"')) << "unescaped quote in " << statement.toStdString();
        text += c;
    }
    return text;
}

} // namespace

// Folder and application names are the user's: an apostrophe, a double quote, a backslash or a
// command substitution in them reaches osascript as part of the path and runs nothing.
TEST(IdeItems, ScriptsQuoteTheBuildPathForTheShellAndForAppleScript)
{
    // Serves as the shell's working directory and as the place where the marker files would
    // appear.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/O'Neil \"Builds\"");
    // The IDE hands the location over with backslash-escaped spaces; the script removes them.
    const QString location = QString(folder).replace(QLatin1Char(' '), QLatin1String("\\ "));
    // Tries three ways of starting a second command: $(...), backquotes and a semicolon. Each
    // would create a different file, so the check at the end tells which one got through.
    const QString name = QStringLiteral("My 'App' $(touch pwned) `touch pwned2` ; touch pwned3 \\ \"x\"");
    const QString expectedPath = folder + QLatin1Char('/') + name + QStringLiteral(".app");

    const struct
    {
        QString Script;
        QStringList Commands;
    } cases[] = {
        {IdeItems::BuildScriptText(),
         {QStringLiteral("Populate App Bundle"), QStringLiteral("Sign"), QStringLiteral("Make Installer")}},
        {IdeItems::DebugBuildScriptText(), {QStringLiteral("Populate App Bundle"), QStringLiteral("Debug Sign")}},
    };
    for (const auto& c : cases) {
        // A new runner for each script, so that no variable from the previous one can hide a
        // missing assignment.
        ScriptRunner runner;
        runner.Vars[QStringLiteral("CurrentBuildLocation")] = location;
        runner.Vars[QStringLiteral("CurrentBuildAppName")] = name;
        const QStringList args = OsascriptArguments(runner.Run(c.Script), dir.path());

        QStringList expected{QStringLiteral("-e"), QStringLiteral("tell application \"Kestrel\""), QStringLiteral("-e"),
                             QStringLiteral("activate")};
        QStringList paths;
        for (qsizetype i = 0; i < c.Commands.size(); ++i) {
            // Two pairs, the tell line and activate, come first and fill places 0 to 3. Place 4 is
            // the next -e, so the commands stand at 5, 7 and 9.
            const qsizetype at = 5 + 2 * i;
            ASSERT_GT(args.size(), at);
            // The statement is copied from the actual arguments, so the comparison after the loop
            // checks only the frame around it and the number of arguments. Its content is checked
            // by the prefix here and by the paths.
            expected << QStringLiteral("-e") << args.at(at);
            EXPECT_TRUE(args.at(at).startsWith(c.Commands.at(i) + QStringLiteral(" posix file \"")))
                << args.at(at).toStdString();
            paths << AppleScriptString(args.at(at));
        }
        expected << QStringLiteral("-e") << QStringLiteral("end tell");
        EXPECT_EQ(args, expected);
        // The path must come back unchanged from all the layers of quoting, once for each command.
        EXPECT_EQ(paths, QStringList(c.Commands.size(), expectedPath));
    }
    for (const char* marker : {"/pwned", "/pwned2", "/pwned3"})
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QLatin1String(marker))) << marker;
}

TEST(IdeItems, ClassItemIsTheWholeClassInOneWellFormedContainer)
{
    const QByteArray bytes = IdeItems::SecurityScopedFolderItemClass();
    // 20 + 19456 + 4 bytes. Unlike the script items, this one has no zero bytes after "EOF!".
    ASSERT_EQ(bytes.size(), 19480);
    EXPECT_TRUE(bytes.endsWith("EOF!"));
    EXPECT_EQ(bytes, Golden("ssfolderitem-class.bin"));
    const Container item = Parse(bytes);
    EXPECT_EQ(item.End, bytes.size());
    EXPECT_EQ(item.BlockType, QByteArray("pObj"));
    EXPECT_EQ(item.ItemId, 678688834u);
    EXPECT_EQ(item.BlockLength, 19456u);

    QStringList expectedTop = Texts({"Name", "Cont", "pasw", "bCls", "Supr", "flag", "bNtr", "Comp"});
    // The order matters: eleven methods, four external methods and four properties, which the
    // index ranges at the end of the test rely on.
    for (int i = 0; i < 11; ++i)
        expectedTop << QStringLiteral("Meth");
    for (int i = 0; i < 4; ++i)
        expectedTop << QStringLiteral("XMth");
    for (int i = 0; i < 4; ++i)
        expectedTop << QStringLiteral("Prop");
    expectedTop << QStringLiteral("VwBh") << QStringLiteral("Strx") << QStringLiteral("Padn");
    EXPECT_EQ(TopLevel(item).join(QLatin1Char(',')).toStdString(), expectedTop.join(QLatin1Char(',')).toStdString());
    // The source text is sized so that the block needs the padding the IDE's own item has.
    ASSERT_FALSE(item.Fields.empty());
    EXPECT_EQ(item.Fields.back().Type, QByteArray("Padn"));
    EXPECT_EQ(item.Fields.back().Value, 300u);
    EXPECT_EQ(item.Fields[0].Text, QStringLiteral("SSFolderitem"));
    EXPECT_EQ(item.Fields[1].Value, 897928644u);
    EXPECT_EQ(item.Fields[4].Text, QStringLiteral("FolderItem"));
    EXPECT_EQ(item.Fields[7].Text, QStringLiteral("not TargetWeb"));

    // Group ids count up from 111368 in the order the groups open, nested ones included.
    quint32 next = 111368;
    for (const Field& f : item.Fields)
        if (f.Type == "Grup") {
            // Parse() lists fields in the order they are read, so a nested group has to take the
            // next number before its parent's later siblings do: 111368, 111369, 111370 and so on.
            EXPECT_EQ(f.Value, next++) << f.Tag.constData();
        }

    // Each member: its name, then its source from the declaration to the closing line.
    QStringList names;
    QStringList firstLines;
    QStringList lastLines;
    int inspectorEntries = 0;
    // Keeps one name for each top-level group, the first one found directly inside it; a new
    // top-level group clears the flag. Groups without such a field add nothing to the list.
    bool named = false;
    for (size_t i = 0; i < item.Fields.size(); ++i) {
        const Field& f = item.Fields[i];
        if (f.Depth == 0 && f.Type == "Grup")
            named = false;
        if (f.Depth == 1 && f.Tag == "name" && !named) {
            names << f.Text;
            named = true;
        }
        if (f.Tag == "VwPr")
            ++inspectorEntries;
        // Each source group adds one entry to both line lists, so a member with separate Get and
        // Set parts adds more than one.
        if (f.Type == "Grup" && (f.Tag == "sorc" || f.Tag == "CPrs" || f.Tag == "CPrg")) {
            QStringList source;
            // Runs to the first EndG, which closes this group as long as no other group is nested
            // in it. Parse() has already reported any group left open.
            for (size_t j = i + 1; item.Fields[j].Tag != "EndG"; ++j)
                if (item.Fields[j].Tag == "srcl")
                    source << item.Fields[j].Text;
            firstLines << source.first();
            lastLines << source.last();
        }
    }
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), Texts({"Destructor",
                                                                 "StartAccess",
                                                                 "StopAccess",
                                                                 "FromBookmark",
                                                                 "Constructor",
                                                                 "Constructor",
                                                                 "constructor",
                                                                 "constructor",
                                                                 "Constructor",
                                                                 "isSandboxed",
                                                                 "checkSigForReq",
                                                                 "SecRequirementCreateWithString",
                                                                 "SecCodeCheckValidity",
                                                                 "SecCodeCopySelf",
                                                                 "CFRelease",
                                                                 "CFURL",
                                                                 "Bookmark",
                                                                 "SecurityScoped",
                                                                 "mBookmark",
                                                                 "CFRange"})
                                                              .join(QLatin1Char(','))
                                                              .toStdString());
    EXPECT_EQ(inspectorEntries, 30);
    // The methods come first in the block and have one source group each, so the same index fits
    // names, firstLines and lastLines.
    for (qsizetype m = 0; m < 11; ++m) {
        EXPECT_TRUE(firstLines.at(m).contains(names.at(m) + QLatin1Char('('))) << firstLines.at(m).toStdString();
        EXPECT_TRUE(lastLines.at(m).startsWith(QLatin1String("End "))) << lastLines.at(m).toStdString();
    }
    // Places 11 to 14 are the external methods, whose source starts with a declaration that
    // contains the name.
    for (qsizetype x = 11; x < 15; ++x)
        EXPECT_TRUE(firstLines.at(x).contains(QStringLiteral("Declare ")) && firstLines.at(x).contains(names.at(x)));
    // Searched for anywhere in the lists, since the property sources do not line up with the names
    // by index.
    EXPECT_TRUE(firstLines.contains(QStringLiteral("Set")) && lastLines.contains(QStringLiteral("End Set")));
    EXPECT_TRUE(firstLines.contains(QStringLiteral("Get")) && lastLines.contains(QStringLiteral("End Get")));
}

TEST(IdeItems, MenuCommandsReplaceTheClipboardWithTheirItem)
{
    App* app = TheApp();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Puts text on the clipboard first, so that the last check of the test can show that copying
    // an item removed it instead of adding to it.
    clipboard->setText(QStringLiteral("something else"));

    EXPECT_TRUE(app->_IDEScriptsCopyBuildScript_Action());
    EXPECT_EQ(clipboard->mimeData()->data(IdeItems::MimeType()), IdeItems::BuildScript());

    EXPECT_TRUE(app->_IDEScriptsCopyDebugBuildScript_Action());
    const QMimeData* data = clipboard->mimeData();
    // The item's own type must be the only format on offer, with no text version beside it.
    EXPECT_EQ(data->formats(), QStringList{IdeItems::MimeType()});
    const QByteArray debug = data->data(IdeItems::MimeType());
    EXPECT_EQ(debug.size(), 4096);
    EXPECT_TRUE(debug.startsWith("RbBF"));
    EXPECT_EQ(debug, IdeItems::DebugBuildScript());

    EXPECT_TRUE(app->_XojoItemsCopySecurityScopedFolderItemClass_Action());
    EXPECT_EQ(clipboard->mimeData()->data(IdeItems::MimeType()).size(), 19480);
    EXPECT_TRUE(clipboard->text().isEmpty());
}

// Each copy says that it happened, naming what is now on the clipboard.
TEST(IdeItems, EachCopySaysWhatIsOnTheClipboard)
{
    App* app = TheApp();
    const struct
    {
        // Pointers to members let one loop run all three actions on the same App object.
        bool (App::*action)();
        const char* notice;
    } cases[] = {
        {&App::_IDEScriptsCopyBuildScript_Action, "Build Script copied to the clipboard."},
        {&App::_IDEScriptsCopyDebugBuildScript_Action, "Debug Build Script copied to the clipboard."},
        {&App::_XojoItemsCopySecurityScopedFolderItemClass_Action,
         "Security Scoped FolderItem Class copied to the clipboard."},
    };
    const auto shownNotices = [] {
        QStringList texts;
        // The notice is looked for among the top-level widgets, by class and object name. Hidden
        // ones are passed over, because a notice that has gone from the screen may still exist as
        // an object.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<QLabel*>(w);
                notice && notice->objectName() == QLatin1String("CopiedNotice") && notice->isVisible())
                texts.append(notice->text());
        return texts;
    };
    for (const auto& c : cases) {
        EXPECT_TRUE((app->*c.action)());
        // One note at a time: the latest.
        EXPECT_EQ(shownNotices(), QStringList{QString::fromUtf8(c.notice)});
    }
    // It goes by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNotices().isEmpty(); }, HangCeilingMs));
}
