#pragma once
// The user's and the machine's settings folders ($XDG_CONFIG_HOME/ferrow, /etc/ferrow) pointed at
// empty folders of the test's own while it lives, so that a settings file of the machine the
// tests run on is never read.
#include "db/ConfigFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testing_support {

// Makes a test's program folder the build folder a program runs from (CMakeCache.txt in it):
// there, as in a checkout, the program keeps its settings beside itself.
inline void markBuildFolder(const QString& folder)
{
    QFile marker(QDir(folder).filePath(QStringLiteral("CMakeCache.txt")));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("# a build folder\n");
}

class OwnSettingsFolders {
public:
    OwnSettingsFolders()
        : had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), was_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
        db::setSystemSettingsFolder(machine());
    }
    ~OwnSettingsFolders()
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", was_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        db::setSystemSettingsFolder(QStringLiteral("/etc/ferrow"));
    }
    OwnSettingsFolders(const OwnSettingsFolders&) = delete;
    OwnSettingsFolders& operator=(const OwnSettingsFolders&) = delete;

    // $XDG_CONFIG_HOME/ferrow and the machine's folder (neither exists until a test makes it).
    QString user() const { return dir_.filePath("config/ferrow"); }
    QString machine() const { return dir_.filePath("etc/ferrow"); }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray was_;
};

} // namespace testing_support
