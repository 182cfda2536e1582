/*
 * Holds one process-wide QSettings that initprefs creates and that reads and writes reach through
 * opened(), which throws a Failure until then; these entry points run their work inside CatchAll.
 */
#include "support/Preferences.h"

#include "platform/ProgramBundle.h"
#include "support/Failure.h"

#include <QSettings>

namespace {

struct Store
{
    // Null until initprefs has run.
    std::unique_ptr<QSettings> MyPref;
    QString appname;
};

Store& store()
{
    static Store s;
    return s;
}

QSettings& opened()
{
    if (!store().MyPref)
        throw Failure(QStringLiteral("The preferences are used before they were opened"));
    return *store().MyPref;
}

} // namespace

namespace Preferences {

std::unique_ptr<QSettings> OpenDomain()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       ProgramBundle::BundleIdentifier());
}

void initprefs(const QString&)
{
    CatchAll(QStringLiteral("Preferences.initprefs"), [] {
        // Opening again replaces the settings object, and the previous one is destroyed.
        store().appname = ProgramBundle::BundleIdentifier();
        store().MyPref = OpenDomain();
    });
}

QString prefgetstringvalue(const QString& key)
{
    return CatchAll(QStringLiteral("Preferences.prefgetstringvalue"), [&key] {
        // A missing key gives an invalid QVariant, which fails the type test below and so reads as
        // empty too.
        const QVariant value = opened().value(key);
        // Hand-edited settings may hold a list or a number; a default that cannot be used reads
        // as no default rather than ending the program.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    });
}

void prefaddstringvalue(const QString& key, const QString& value)
{
    CatchAll(QStringLiteral("Preferences.prefaddstringvalue"), [&key, &value] {
        QSettings& settings = opened();
        settings.setValue(key, value);
        // Without this, QSettings would write at a later time of its own choosing.
        settings.sync();
    });
}

void ResetForTesting()
{
    store() = Store{};
}

} // namespace Preferences
