/*
 * Reads, checks and writes the service's settings file of Key=Value lines, and turns its
 * certificate and key into a TLS configuration. readServiceSettings reads the text and hands it to
 * parseServiceSettings, which starts from default settings and resolves relative paths against the
 * settings file's own folder. checkServiceSettings is then meant to run on the result, and loadTls
 * reads the files it names. setUpWebConnector rewrites the UserName, PasswordHash, OwnerID and
 * FileID lines in place, keeps every other line, and returns the .qwc text.
 */
#include "qbwc/Settings.h"

#include "db/Database.h"
#include "db/Password.h"
#include "qbwc/Qwc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow::qbwc {

namespace {

// "\r\n" comes first so a Windows line end counts as one break, not two; otherwise every line
// after the first would be reported one number too high.
const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));

// The key of a "Key=Value" line; empty for a blank line or a comment.
QString keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u'#'))
        return QString();
    // A line without '=' makes indexOf return -1, and left(-1) gives the whole trimmed line, so
    // that line's key is the line itself.
    return t.left(t.indexOf(u'=')).trimmed();
}

bool readText(const QString& path, QString& text, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

} // namespace

QString defaultSettingsFileName()
{
    return QStringLiteral("qbwc.txt");
}

bool parseServiceSettings(const QString& text, const QString& folder, ServiceSettings& s, QString& error)
{
    // Starting from defaults means a key the text leaves out keeps its default; the Config file
    // defaults to config.txt beside the settings file.
    s = ServiceSettings();
    const QDir base(folder);
    s.configFile = QDir::cleanPath(base.absoluteFilePath(QStringLiteral("config.txt")));
    const QStringList lines = text.split(kLineBreak);
    // Blank and comment lines are counted too, so "line %1" matches the line number an editor
    // shows.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = QStringLiteral("line %1").arg(i + 1);
        const qsizetype eq = line.indexOf(u'=');
        // Catches both a line with no '=' at all (-1) and one with an empty key such as "=8443"
        // (0).
        if (eq <= 0) {
            error = where + QStringLiteral(": a line must read Key=Value.");
            return false;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Keys match in any case, so "port=8443" sets Port; a key given twice keeps its last
        // value.
        auto is = [&](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        // With folder /etc/ferrow, "certs/qbwc.pem" becomes /etc/ferrow/certs/qbwc.pem; an empty
        // value clears the path instead of naming the folder.
        auto path = [&] { return value.isEmpty() ? QString() : QDir::cleanPath(base.absoluteFilePath(value)); };
        if (is("Address")) {
            if (!s.address.setAddress(value)) {
                error = where + QStringLiteral(": Address must be an IP address (0.0.0.0 for every address).");
                return false;
            }
        } else if (is("Port")) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // "0", "70000" and "80a" are all refused; the narrowing to quint16 happens only after
            // the range check.
            if (!ok || port == 0 || port > 65535) {
                error = where + QStringLiteral(": Port must be a number from 1 to 65535.");
                return false;
            }
            s.port = quint16(port);
        } else if (is("Certificate")) {
            s.certificateFile = path();
        } else if (is("Key")) {
            s.keyFile = path();
        } else if (is("Config")) {
            s.configFile = path();
        } else if (is("CompanyFile")) {
            s.companyFile = value;
        } else if (is("UserName")) {
            s.userName = value;
        } else if (is("PasswordHash")) {
            s.passwordHash = value;
        } else if (is("OwnerID")) {
            s.ownerId = value;
        } else if (is("FileID")) {
            s.fileId = value;
        } else {
            error = where + QStringLiteral(": unknown key \"%1\".").arg(key);
            return false;
        }
    }
    return true;
}

bool readServiceSettings(const QString& path, ServiceSettings& settings, QString& error)
{
    QString text;
    if (!readText(path, text, error))
        return false;
    if (!parseServiceSettings(text, QFileInfo(path).absolutePath(), settings, error)) {
        error = QDir::toNativeSeparators(path) + QStringLiteral(", ") + error;
        return false;
    }
    return true;
}

bool checkServiceSettings(const ServiceSettings& s, QString& error)
{
    if (s.userName.isEmpty() || s.passwordHash.isEmpty()) {
        error = QStringLiteral("No user name or password is set; set them with \"ferrow-admin qwc\".");
        return false;
    }
    if (!db::isPasswordHash(s.passwordHash)) {
        error = QStringLiteral("PasswordHash is not an Argon2id hash; set the password with \"ferrow-admin qwc\".");
        return false;
    }
    if ((s.certificateFile.isEmpty() || s.keyFile.isEmpty()) && !s.address.isLoopback()) {
        error = QStringLiteral("The Web Connector reaches the service over HTTPS only: give Certificate and Key "
                               "(plain HTTP is served on a loopback address only).");
        return false;
    }
    return true;
}

bool loadTls(const ServiceSettings& s, QSslConfiguration& tls, QString& error)
{
    QString certText, keyText;
    // If the certificate cannot be read, the key is never read, and error describes the
    // certificate.
    if (!readText(s.certificateFile, certText, error) || !readText(s.keyFile, keyText, error))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certText.toLatin1(), QSsl::Pem);
    if (chain.isEmpty()) {
        error = QStringLiteral("%1 holds no PEM certificate.").arg(QDir::toNativeSeparators(s.certificateFile));
        return false;
    }
    QSslKey key;
    // QSslKey must be told the algorithm, so each is tried in turn and the first one that gives a
    // non-null key wins. A key under a passphrase stays null, because no passphrase is passed.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(keyText.toLatin1(), algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = QStringLiteral("%1 holds no PEM private key the service can read (RSA or EC, not encrypted).")
                    .arg(QDir::toNativeSeparators(s.keyFile));
        return false;
    }
    tls = QSslConfiguration::defaultConfiguration();
    // The first PEM block is taken as the service's own certificate; the whole chain is set only
    // when intermediates follow it.
    tls.setLocalCertificate(chain.first());
    if (chain.size() > 1)
        tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return true;
}

// Checks against the process's effective user and group.
QString keyFileWarning(const QString& keyFile) { return keyFileWarning(keyFile, ::geteuid(), ::getegid()); }

QString keyFileWarning(const QString& keyFile, uint serviceUser, uint serviceGroup)
{
    const QFileInfo file(keyFile);
    struct stat st {};
    // A missing file, or a path that is not a regular file after symlinks are followed, gives no
    // warning here.
    if (::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    // Whoever owns the file may read it and change its mode, so the owner must be the service's
    // user or root; its group may read it only when the group is the one the service runs in,
    // which holds no one else (the package's ferrow-qbwc); nobody else may read or write at all.
    const bool others = st.st_mode & (S_IROTH | S_IWOTH);
    // For example, mode 0640 with group ferrow-qbwc gives no warning when the service runs in that
    // group; the same mode with group staff does.
    const bool otherGroup = (st.st_mode & (S_IRGRP | S_IWGRP)) && st.st_gid != serviceGroup;
    const bool otherOwner = st.st_uid != serviceUser && st.st_uid != 0;
    if (!others && !otherGroup && !otherOwner)
        return QString();
    // Root owns it and the service's group reads it: the advice keeps the service starting
    // (a chmod 600 alone would leave a root-owned key the service cannot read).
    const group* g = ::getgrgid(serviceGroup);
    // When the group has no entry, the advice names it by number, which chown also accepts.
    const QString groupName = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(serviceGroup);
    QString quoted = file.absoluteFilePath();
    // Each ' becomes '\'' so the path can be pasted inside single quotes: /keys/it's.pem becomes
    // 'it'\''s.pem'.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QStringLiteral("Other users of this computer can read or change the TLS key %1; whoever reads it can pose "
                          "as this service. To keep it to root and the service, run as root: chown root:%3 '%2' && "
                          "chmod 640 '%2'")
        .arg(QDir::toNativeSeparators(file.absoluteFilePath()), quoted, groupName);
}

bool setUpWebConnector(const QString& settingsPath, const QUrl& url, const QString& userName,
                       const QString& password, QString& qwc, QString& error)
{
    if (!isWebConnectorUrl(url, error))
        return false;
    // The parser trims values, so a name with outer blanks would not survive being written and
    // read back.
    if (userName.trimmed().isEmpty() || userName != userName.trimmed()) {
        error = QStringLiteral("The user name is empty or begins or ends with a blank.");
        return false;
    }
    if (password.isEmpty()) {
        error = QStringLiteral("No password given; nothing was changed.");
        return false;
    }
    // The length is counted in code points, so a character outside the Basic Multilingual Plane
    // counts once, not as two UTF-16 units.
    if (password.toUcs4().size() < kShortestServicePassword) {
        error = QStringLiteral("The Web Connector's password must have at least %1 characters; nothing was changed.")
                    .arg(kShortestServicePassword);
        return false;
    }
    QString text;
    ServiceSettings current;
    // With no file, the work starts from empty text. A file that exists but cannot be read or
    // parsed stops here, before anything is hashed or written.
    if (QFileInfo::exists(settingsPath)) {
        if (!readText(settingsPath, text, error) ||
            !parseServiceSettings(text, QFileInfo(settingsPath).absolutePath(), current, error)) {
            error = QDir::toNativeSeparators(settingsPath) + QStringLiteral(", ") + error;
            return false;
        }
    }
    QString hash;
    try {
        hash = db::hashPassword(password);
    } catch (const db::DbError& e) {
        error = e.message();
        return false;
    }
    // The GUIDs stay as they are once made: the Web Connector knows the service by them.
    const QString ownerId = isGuid(current.ownerId) ? current.ownerId : newGuid();
    const QString fileId = isGuid(current.fileId) ? current.fileId : newGuid();
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("UserName"), userName}, {QStringLiteral("PasswordHash"), hash},
        {QStringLiteral("OwnerID"), ownerId},   {QStringLiteral("FileID"), fileId}};

    QStringList lines = text.isEmpty() ? QStringList() : text.split(kLineBreak);
    // Trailing blank lines are dropped so that appended keys do not sit after a gap; the text is
    // written with exactly one final newline.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (const auto& v : values) {
        const QString line = v.first + u'=' + v.second;
        bool replaced = false;
        // Every line with that key is replaced, whatever its case, so duplicates all take the new
        // value and comments stay where they are.
        for (QString& l : lines) {
            if (keyOf(l).compare(v.first, Qt::CaseInsensitive) == 0) {
                l = line;
                replaced = true;
            }
        }
        if (!replaced)
            lines << line;
    }
    // The new file is made readable by its owner only before the hash is written into it, so it
    // is never readable by others, not even between its writing and its rename into place.
    QSaveFile out(settingsPath);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failure at any step
    // leaves the old settings file whole.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        out.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !out.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(settingsPath), out.errorString());
        return false;
    }

    QwcFile file;
    file.appUrl = url.toString();
    QUrl support = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    support.setPath(QStringLiteral("/support"));
    file.appSupport = support.toString();
    file.userName = userName;
    file.ownerId = ownerId;
    file.fileId = fileId;
    qwc = writeQwc(file);
    return true;
}

} // namespace ferrow::qbwc
