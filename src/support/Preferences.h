#pragma once

#include <QLatin1String>
#include <QString>

#include <memory>

class QSettings;

// The program's few user settings, kept as strings in the current user's settings under the
// program's bundle identifier. The application object opens them in its open event; every write
// reaches the settings file at once.
namespace Preferences {

inline constexpr QLatin1String DefaultDevAppCert{"DefaultDevAppCert"};
inline constexpr QLatin1String DefaultDevInstCert{"DefaultDevInstCert"};
inline constexpr QLatin1String DefaultDestinationBookmark{"DefaultDestinationBookmark"};

// Opens the settings of the program's bundle identifier; the name is not used. Calling it again
// opens them afresh.
void initprefs(const QString& programName);

// The stored string of key; empty when the key is missing or holds something other than a string.
QString prefgetstringvalue(const QString& key);

// Stores value under key and writes the settings file at once.
void prefaddstringvalue(const QString& key, const QString& value);

// A fresh accessor of the same settings, for readers that must not wait for initprefs (the error
// report's support address).
std::unique_ptr<QSettings> OpenDomain();

// Forgets the opened settings, so that reads and writes fail until initprefs runs again.
void ResetForTesting();

} // namespace Preferences
