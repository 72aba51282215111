#include "controls/RuntimeDir.h"

#include <QByteArray>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {

namespace {

// A folder (not a link to one) of the real user's that no one else may read or write.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder of our own in the temporary folder, made readable by the user only; empty when
// another user made it first.
QString ownRuntimeDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/ferrow-runtime-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    // Only a folder of ours that nobody else can read will do (another user could have made it).
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    return dir;
}

} // namespace

QString ensureRuntimeDir()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty())
        return QString::fromLocal8Bit(set);
    const QString dir = ownRuntimeDir();
    if (!dir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    return dir;
}

QString privateRuntimeDir()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty() && isPrivateFolder(set))
        return QFile::decodeName(set);
    const QString dir = ownRuntimeDir();
    return !dir.isEmpty() && isPrivateFolder(QFile::encodeName(dir)) ? dir : QString();
}

} // namespace ferrow
