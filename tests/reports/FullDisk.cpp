// A disk that is full, for the files of one folder: this program's write() fails there as the
// system's does on a full disk (ENOSPC), wherever it is called from (Qt's files included), and
// passes everything else on to the system.
#include "reports/ReportsTest.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray& fullFolder()
{
    static QByteArray folder;
    return folder;
}

bool isInFullFolder(int fd)
{
    char path[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), path, sizeof path - 1);
    return n > 0 && QByteArray(path, int(n)).startsWith(fullFolder() + '/');
}

} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count)
{
    if (!fullFolder().isEmpty() && count > 0 && isInFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return ::syscall(SYS_write, fd, buf, count);
}

namespace reports_test {

void fillDisk(const QString& folder) { fullFolder() = QFile::encodeName(QFileInfo(folder).canonicalFilePath()); }

void freeDisk() { fullFolder().clear(); }

} // namespace reports_test
