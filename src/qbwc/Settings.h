#pragma once
// The service's settings file (for example qbwc.txt): "Key=Value" lines, blank lines and lines
// starting with "#" skipped, a relative path taken from the file's folder.
//
//   Address      the address to listen on (default 0.0.0.0, every address of the machine)
//   Port         the port (default 8443)
//   Certificate  the TLS certificate, PEM (required unless Address is a loopback address)
//   Key          its private key, PEM, not encrypted
//   Config       the config.txt whose database the service shares (default: config.txt in the
//                settings file's folder)
//   CompanyFile  the company file the Web Connector is to open (default: the one open)
//   UserName, PasswordHash, OwnerID, FileID
//                written by "ferrow-admin qwc": the Web Connector's user name, its password as an
//                Argon2id hash (never in clear), and the .qwc file's two GUIDs, made once
#include <QHostAddress>
#include <QString>
#include <QUrl>

class QSslConfiguration;

namespace ferrow::qbwc {

struct ServiceSettings {
    QHostAddress address = QHostAddress::AnyIPv4;
    quint16 port = 8443;
    QString certificateFile, keyFile;   // absolute, empty when not given
    QString configFile;                 // absolute
    QString companyFile;
    QString userName, passwordHash;
    QString ownerId, fileId;
};

QString defaultSettingsFileName();   // "qbwc.txt"

// Parses the text of a settings file from folder. On an unknown key or a value that cannot be
// used returns false with error naming the line.
bool parseServiceSettings(const QString& text, const QString& folder, ServiceSettings& settings, QString& error);
bool readServiceSettings(const QString& path, ServiceSettings& settings, QString& error);
// What the service needs to start: a user name and a password hash, and a certificate and key
// unless it listens on a loopback address only.
bool checkServiceSettings(const ServiceSettings& settings, QString& error);
// The TLS configuration of the certificate and key the settings name.
bool loadTls(const ServiceSettings& settings, QSslConfiguration& tls, QString& error);

// The sentence that says other users of this computer can read or change the TLS key, naming
// the file and the commands that keep it to root and the service; empty when only the service's
// own user (or root) owns it and nobody outside the service's group may read or change it (600
// owned by the service's user, or 640 root:ferrow-qbwc as the package's service runs it). The
// key is taken anyway: the service was started with it. The service is this process unless
// told otherwise.
QString keyFileWarning(const QString& keyFile);
QString keyFileWarning(const QString& keyFile, uint serviceUser, uint serviceGroup);

// The service's user name is in the .qwc file on the firm's PC, and a guesser is held back per
// address only (a hold per user name would let anyone keep the Web Connector out): the password's
// length is what keeps it from being guessed.
constexpr int kShortestServicePassword = 16;

// What "ferrow-admin qwc" does: keeps the user name and the hash of the password in the settings
// file (made when missing, readable by its owner only), keeps its OwnerID and FileID or makes
// them once, and gives the .qwc file that registers the service with the Web Connector at url.
// The URL must be https, or http on a loopback host (the Web Connector's own rule). The password
// must have kShortestServicePassword characters at least.
bool setUpWebConnector(const QString& settingsPath, const QUrl& url, const QString& userName,
                       const QString& password, QString& qwc, QString& error);

} // namespace ferrow::qbwc
