#include "db/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

QString systemFolder = QStringLiteral("/etc/ferrow");

// An XDG base folder: the variable when it holds an absolute path (the standard says a
// relative one is to be ignored), else the default under the home folder.
QString xdgFolder(const char* variable, const char* defaultUnderHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(defaultUnderHome);
}

// Whether this process may make files in the folder, judged as its effective user: an
// installed program's folder is the system's, a checkout's the developer's.
bool userMayWriteIn(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

bool parseConfigText(const QString& text, QStringList& fields, QString* error)
{
    fields.clear();
    int i = 0;
    const int n = text.size();
    while (fields.size() < 5) {
        if (i >= n)
            break;
        // Skip blanks (not line ends) before the field.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                value = text.mid(i + 1);
                i = n;
            } else {
                value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            // Anything up to the separator after a closing quote is not part of the value. In
            // the connection string that loses keys silently: a quoted value inside the quoted
            // field (Password="a;b") ends the field at its first quote, and the password read
            // would be empty. Refused there instead.
            const int after = i;
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
            if (fields.size() == 2 && !text.mid(after, i - after).trimmed().isEmpty()) {
                if (error)
                    *error = QStringLiteral(
                        "The connection string (field 3) has more text after its closing double quote: a double "
                        "quote inside it, as in Password=\"...\", ends the field there. Write the field without "
                        "the double quotes around it, or keep the password in ~/.pgpass instead.");
                return false;
            }
        } else {
            const int start = i;
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
            value = text.mid(start, i - start).trimmed();
        }
        fields << value;
        if (i < n) {
            if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i; // the separator
        }
    }
    return fields.size() >= 5;
}

bool readConfigFile(const QString& path, ConfigFile& config, QString& error)
{
    QFile f(path);
    if (!f.exists()) {
        error = QStringLiteral("The configuration file \"%1\" was not found.").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("The configuration file \"%1\" cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    QStringList fields;
    QString quoting;
    if (!parseConfigText(QString::fromUtf8(f.readAll()), fields, &quoting)) {
        if (!quoting.isEmpty()) {
            error = QStringLiteral("The configuration file \"%1\" cannot be used. %2").arg(path, quoting);
            return false;
        }
        error = QStringLiteral("The configuration file \"%1\" holds %2 field(s); it needs five "
                               "(the connection string is the third, the document folder the fifth).")
                    .arg(path).arg(fields.size());
        return false;
    }
    config.connectionString = fields.at(2);
    // "~/..." is the home of whoever runs the program: one config.txt for every account of a
    // workstation gives each its own document folder.
    config.documentFolder = fields.at(4);
    if (config.documentFolder == QLatin1String("~") || config.documentFolder.startsWith(QLatin1String("~/")))
        config.documentFolder = QDir::homePath() + config.documentFolder.mid(1);
    return true;
}

void setSystemSettingsFolder(const QString& folder) { systemFolder = folder; }

QString systemSettingsFolder() { return systemFolder; }

bool isBuildFolder(const QString& executableFolder)
{
    return QFileInfo(QDir(executableFolder).filePath(QStringLiteral("CMakeCache.txt"))).isFile();
}

QStringList settingsFolders(const QString& executableFolder)
{
    return {QDir::cleanPath(executableFolder), xdgFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/ferrow"),
            systemFolder};
}

SettingsFile findSettingsFile(const QString& name, const QString& executableFolder)
{
    SettingsFile found;
    for (const QString& folder : settingsFolders(executableFolder)) {
        const QString path = QDir(folder).filePath(name);
        found.searched << path;
        if (found.path.isEmpty() && QFileInfo(path).isFile())
            found.path = path;
    }
    return found;
}

QString notFoundMessage(const QString& name, const SettingsFile& search)
{
    QStringList places;
    for (const QString& path : search.searched)
        places << QLatin1Char('"') + path + QLatin1Char('"');
    return QStringLiteral("The configuration file %1 was not found. Ferrow looked for it in %2, in that order.")
        .arg(name, places.join(QStringLiteral(", ")));
}

QString writableFolder(const QString& executableFolder, UserFolder kind)
{
    if (isBuildFolder(executableFolder) && userMayWriteIn(executableFolder))
        return QDir::cleanPath(executableFolder);
    const QString folder = (kind == UserFolder::State ? xdgFolder("XDG_STATE_HOME", ".local/state")
                                                      : xdgFolder("XDG_CACHE_HOME", ".cache")) +
                           QStringLiteral("/ferrow");
    QDir().mkpath(folder);
    return folder;
}

QString logFilePath(const QString& executableFolder)
{
    return writableFolder(executableFolder, UserFolder::State) + QStringLiteral("/ferrow.log");
}

} // namespace db
