#pragma once

#include "common/ScriptedPrompter.h"
#include "support/PlistValue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

class MainWindow;

namespace ProjectFixture {

// Small builders of property-list values for the tables of the tests.
PlistValue Dict(std::initializer_list<std::pair<const char*, PlistValue>> entries);
PlistValue Str(const char* utf8);

// The Info.plist of the fixture application: identifier (left out when null), executable, plain
// entries of each kind, document types, exported and imported type declarations, and entries
// that are neither (a dictionary, a date).
PlistValue InfoPlist(const QString& identifier);

// Lays out <folder>/<name> as an application: Contents/Info.plist (binary when asked), and in
// Contents/Resources two .icns files (one in capitals), a PNG and a folder. Returns its path.
QString MakeBundle(const QString& folder, const QString& name, const PlistValue& infoPlist, bool binary = false);

// The same, with Info.plist bytes given as they are (damaged, truncated, empty, ...); null bytes
// leave the Info.plist out.
QString MakeBundleWithInfoBytes(const QString& folder, const QString& name, const QByteArray& infoBytes);

QByteArray BinaryPlist(const PlistValue& value);
PlistValue ReadPlist(const QString& path);
// Names in a folder, sorted, without "." and "..".
QStringList Entries(const QString& folder);

} // namespace ProjectFixture

// Project windows against an empty projects folder, with scripted answers to every question.
class ProjectWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString AppDataFolder() const;
    QString Bundle(const QString& name, const QString& identifier, bool binary = false);
    // MakeNewDoc, kept in a guard since a window may close itself.
    MainWindow* Open(const QString& path);
    // Closes a window that asks nothing, and waits until it is gone.
    void CloseAndWait(MainWindow* window);

    std::unique_ptr<QTemporaryDir> apps;
    std::unique_ptr<ScriptedPrompter> prompter;
    QList<QPointer<MainWindow>> opened;
};
