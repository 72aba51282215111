#include "controls/RuntimeDir.h"

#include <QByteArray>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {

QString ensureRuntimeDir()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty())
        return QString::fromLocal8Bit(set);
    const QString dir = QDir::tempPath() + QStringLiteral("/ferrow-runtime-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    // Only a folder of ours that nobody else can read will do (another user could have made it).
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", path);
    return dir;
}

} // namespace ferrow
