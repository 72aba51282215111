#include "controls/RuntimeDir.h"

#include "db/PrivateFolder.h"

#include <QByteArray>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {

namespace {

// The folder of our own in the temporary folder, made readable by the user only; empty, with
// why in whyNone, when it is not his alone (another user made it first).
QString ownRuntimeDir(QString* whyNone = nullptr)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/ferrow-runtime-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    // Ours, opened to others somehow: closed again. Anyone else's will not do.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && db::folderAccess(st) == db::FolderAccess::OpenToOthers)
        ::chmod(path.constData(), 0700);
    const db::FolderAccess access = db::folderAccess(dir);
    if (access == db::FolderAccess::Private)
        return dir;
    if (whyNone)
        *whyNone = db::folderAccessText(dir, access);
    return QString();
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

QString privateRuntimeDir(QString* whyNone)
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty() && db::folderAccess(QFile::decodeName(set)) == db::FolderAccess::Private)
        return QFile::decodeName(set);
    return ownRuntimeDir(whyNone);
}

} // namespace ferrow
