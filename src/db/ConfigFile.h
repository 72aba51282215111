#pragma once
// config.txt: five fields separated by commas or line ends in any mix. Blanks before a field
// are skipped; a field that begins with a double quote runs to the next double quote.
// Field 3 is the connection string, field 5 the document folder (a leading "~/" is the user's
// home).
#include <QString>
#include <QStringList>

namespace db {

// Reads up to five fields from text; returns false when there are fewer than five, or when the
// quoted connection string (field 3) is followed by more text before its separator (error, when
// given, says why and how to write it).
bool parseConfigText(const QString& text, QStringList& fields, QString* error = nullptr);

struct ConfigFile {
    QString connectionString;
    QString documentFolder;
};

// Reads the file; on failure returns false and sets error to a message naming the file.
bool readConfigFile(const QString& path, ConfigFile& config, QString& error);

// --- where the program finds its settings and keeps what it writes --------------------------

// Whether the executable runs from the folder CMake built it in (the folder holds
// CMakeCache.txt). Such a program keeps what it writes beside itself, as a checkout's set-up has
// always had it. Anywhere else the program is installed (/usr/bin, or any prefix "cmake
// --install" filled), its folder is the system's, and nothing is written there, even when its
// user may write in it. (Settings are read beside any program: see settingsFolders.)
bool isBuildFolder(const QString& executableFolder);

// The folders a settings file (config.txt, accounting.txt) is looked for in, in this order:
// beside the executable wherever it runs (a copy of the program carries its settings with it,
// and only whoever may write the program's folder can put a file there), the user's own
// ($XDG_CONFIG_HOME/ferrow, by default ~/.config/ferrow), and the machine's (/etc/ferrow, see
// setSystemSettingsFolder).
QStringList settingsFolders(const QString& executableFolder);

// Points the machine-wide settings folder (/etc/ferrow) elsewhere: tests use a folder of their
// own.
void setSystemSettingsFolder(const QString& folder);
QString systemSettingsFolder();

struct SettingsFile {
    QString path;          // the first place that holds the file; empty when none does
    QStringList searched;  // every place looked at, in order
};

// Looks for the file called name in the settings folders of the executable, e.g.
// findSettingsFile("config.txt", QCoreApplication::applicationDirPath()).
SettingsFile findSettingsFile(const QString& name, const QString& executableFolder);

// "The configuration file config.txt was not found. Ferrow looked for it in "…", "…", "…", in
// that order.": the start-up message, naming every place looked at.
QString notFoundMessage(const QString& name, const SettingsFile& search);

// Where a file the program writes for itself goes: the executable's folder when it is its build
// folder and this user may write there (a checkout, as it has always been), otherwise the
// user's XDG folder of that kind with "ferrow" appended (made when missing). The log is state,
// the billing report's field file a cache.
enum class UserFolder { State, Cache };
QString writableFolder(const QString& executableFolder, UserFolder kind);

// The log file of failed statements: ferrow.log in writableFolder(executableFolder, State).
QString logFilePath(const QString& executableFolder);

} // namespace db
