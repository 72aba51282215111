// Where the program finds config.txt (and accounting.txt), and where it writes its log and
// the billing report's field file when its own folder is not its user's to write.
#include "db/ConfigFile.h"
#include "support/db/SettingsFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable (or unsets it, for a null value) until the end of the scope.
class EnvVar {
public:
    EnvVar(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, QFile::encodeName(value));
    }
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A folder standing in for the installation: bin/ for the executable's folder (a build folder
// once it holds CMakeCache.txt), and the user's and the machine's settings folders beside it.
class SettingsFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("bin");
        db::setSystemSettingsFolder(path("etc/ferrow"));
    }
    void TearDown() override { db::setSystemSettingsFolder("/etc/ferrow"); }

    QString path(const QString& relative) const { return root.filePath(relative); }
    void put(const QString& relative)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ferrow\n");
    }

    QTemporaryDir root;
};

struct SearchCase {
    const char* name;
    const char* file;  // config.txt or accounting.txt: both are looked for alike
    bool buildFolder;  // else a copy of the program anywhere (installed, or copied by hand)
    bool besideProgram, user, machine;
    const char* found; // the folder relative to the root; "" for none
};

class SettingsSearch : public SettingsFolders, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SettingsSearch, BesideTheProgramThenTheUsersThenTheMachines)
{
    const SearchCase& c = GetParam();
    const QString name = QString::fromLatin1(c.file);
    EnvVar xdg("XDG_CONFIG_HOME", path("home/.config"));
    if (c.buildFolder)
        testing_support::markBuildFolder(path("bin"));
    if (c.besideProgram)
        put("bin/" + name);
    if (c.user)
        put("home/.config/ferrow/" + name);
    if (c.machine)
        put("etc/ferrow/" + name);

    const db::SettingsFile found = db::findSettingsFile(name, path("bin"));
    EXPECT_EQ(found.path, *c.found ? path(QString::fromLatin1(c.found) + "/" + name) : QString());
    const QStringList searched = {path("bin/" + name), path("home/.config/ferrow/" + name), path("etc/ferrow/" + name)};
    EXPECT_EQ(found.searched, searched);
    if (!*c.found) {
        // The start-up message names every place, in order.
        const QString message = db::notFoundMessage(name, found);
        EXPECT_TRUE(message.contains(name + " was not found")) << message.toStdString();
        qsizetype at = 0;
        for (const QString& place : searched) {
            const qsizetype next = message.indexOf(place, at);
            EXPECT_GE(next, at) << place.toStdString() << " in " << message.toStdString();
            at = next + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSearch,
    ::testing::Values(SearchCase{"BesideTheProgramFirst", "config.txt", true, true, true, true, "bin"},
                      SearchCase{"TheUsersWhenNoneBesideTheProgram", "config.txt", true, false, true, true, "home/.config/ferrow"},
                      SearchCase{"TheMachinesLast", "config.txt", true, false, false, true, "etc/ferrow"},
                      SearchCase{"None", "config.txt", true, false, false, false, ""},
                      // A copy of the program outside its build folder reads the settings beside it too.
                      SearchCase{"CopyBesideTheProgramFirst", "config.txt", false, true, true, true, "bin"},
                      SearchCase{"CopyAccountingBesideTheProgramFirst", "accounting.txt", false, true, true, true, "bin"},
                      SearchCase{"CopyTheUsersWhenNoneBesideIt", "accounting.txt", false, false, true, true, "home/.config/ferrow"},
                      SearchCase{"CopyTheMachines", "config.txt", false, false, false, true, "etc/ferrow"},
                      SearchCase{"CopyNone", "accounting.txt", false, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without XDG_CONFIG_HOME (or with a relative one, which the standard says to ignore) the
// user's folder is ~/.config/ferrow.
TEST_F(SettingsFolders, TheUsersFolderDefaultsToDotConfig)
{
    EnvVar home("HOME", path("home"));
    testing_support::markBuildFolder(path("bin"));
    for (const QString& xdg : {QString(), QString("relative/config")}) {
        EnvVar unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(db::settingsFolders(path("bin")),
                  QStringList({path("bin"), path("home/.config/ferrow"), path("etc/ferrow")}));
    }
}

// Root writes into any folder, so the folders are judged as an ordinary user would find them:
// while it lives, this process acts as "nobody".
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        active_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (active_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }
    bool ok() const { return ::geteuid() != 0; }

private:
    bool active_ = false;
};

struct WriteCase {
    const char* name;
    bool buildFolder;  // else installed
    bool programFolderWritable;
    db::UserFolder kind;
    const char* variable;  // the XDG variable of the kind
    bool variableSet;      // else the default under HOME
    const char* expected;  // relative to the root
};

class WritableFolder : public SettingsFolders, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritableFolder, BesideTheProgramOrInTheUsersOwnFolder)
{
    const WriteCase& c = GetParam();
    if (c.buildFolder)
        testing_support::markBuildFolder(path("bin"));
    ::chmod(QFile::encodeName(root.path()).constData(), 0777);
    ::chmod(QFile::encodeName(path("bin")).constData(), c.programFolderWritable ? 0777 : 0555);
    EnvVar home("HOME", path("home"));
    EnvVar state("XDG_STATE_HOME", QString());
    EnvVar cache("XDG_CACHE_HOME", QString());
    EnvVar set(c.variable, c.variableSet ? path("xdg") : QString());

    QString folder, log;
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        folder = db::writableFolder(path("bin"), c.kind);
        log = db::logFilePath(path("bin"));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << "made when missing";
    }
    ::chmod(QFile::encodeName(path("bin")).constData(), 0755);
    EXPECT_EQ(folder, path(c.expected));
    if (c.kind == db::UserFolder::State)
        EXPECT_EQ(log, path(c.expected) + "/ferrow.log");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritableFolder,
    ::testing::Values(
        WriteCase{"BesideABuiltProgramItsUserMayWrite", true, true, db::UserFolder::State, "XDG_STATE_HOME", true, "bin"},
        WriteCase{"LogInXdgStateHome", true, false, db::UserFolder::State, "XDG_STATE_HOME", true, "xdg/ferrow"},
        WriteCase{"LogInDotLocalState", true, false, db::UserFolder::State, "XDG_STATE_HOME", false, "home/.local/state/ferrow"},
        WriteCase{"FieldFileInXdgCacheHome", true, false, db::UserFolder::Cache, "XDG_CACHE_HOME", true, "xdg/ferrow"},
        WriteCase{"FieldFileInDotCache", true, false, db::UserFolder::Cache, "XDG_CACHE_HOME", false, "home/.cache/ferrow"},
        // Installed, even where its user may write: nothing beside the program.
        WriteCase{"InstalledLogInXdgStateHome", false, true, db::UserFolder::State, "XDG_STATE_HOME", true, "xdg/ferrow"},
        WriteCase{"InstalledFieldFileInDotCache", false, true, db::UserFolder::Cache, "XDG_CACHE_HOME", false, "home/.cache/ferrow"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
