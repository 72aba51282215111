#pragma once
// Whether a folder is one only the real user can reach: the test every folder passes before the
// program keeps there what no other account may read, replace or plant (the single-copy lock in
// the runtime folder, the documents written out for preview and opening). Header-only, so the
// engines that link no database (the runtime folder's home, src/controls) ask the same question.
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace db {

enum class FolderAccess {
    Private,      // a folder of the real user's that no one else may read, write or enter
    Missing,      // nothing there
    Link,         // a link: whoever made it chooses where it leads
    NotAFolder,   // a file or anything else
    OtherOwner,   // a folder another account owns, and so may fill and open to anyone
    OpenToOthers  // the user's, but others may read, write or enter it
};

// Judges a folder by its status as lstat or fstat gave it.
inline FolderAccess folderAccess(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return FolderAccess::Link;
    if (!S_ISDIR(st.st_mode))
        return FolderAccess::NotAFolder;
    if (st.st_uid != ::getuid())
        return FolderAccess::OtherOwner;
    return (st.st_mode & 077) == 0 ? FolderAccess::Private : FolderAccess::OpenToOthers;
}

// Judges the folder at path itself, never what a link there leads to.
inline FolderAccess folderAccess(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return FolderAccess::Missing;
    return folderAccess(st);
}

// The folder named and what keeps it from being private, for a sentence: "\"/tmp/docs\" belongs
// to another account".
inline QString folderAccessText(const QString& path, FolderAccess access)
{
    const char* what = "is the user's alone";
    switch (access) {
    case FolderAccess::Private: break;
    case FolderAccess::Missing: what = "does not exist and could not be made"; break;
    case FolderAccess::Link: what = "is a link, not a folder"; break;
    case FolderAccess::NotAFolder: what = "is not a folder"; break;
    case FolderAccess::OtherOwner: what = "belongs to another account"; break;
    case FolderAccess::OpenToOthers: what = "is open to other accounts"; break;
    }
    return QStringLiteral("\"%1\" %2").arg(path, QLatin1String(what));
}

} // namespace db
