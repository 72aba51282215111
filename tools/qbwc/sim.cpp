// ferrow-qbwc-sim: a Web Connector of our own, to try the service without QuickBooks. It reads
// the .qwc file as the Web Connector does (AppURL, UserName), asks for the password, and carries
// out one update, with a company file of our own answering each request as QuickBooks would.
//
//   ferrow-qbwc-sim --qwc FILE --company-file FILE [--ca CERT.pem]
//
// The password is read from the first line of standard input.
// --ca names the service's certificate when it is self-signed. Exits 0 when the update ended
// normally (also when there was nothing to do), 1 otherwise.
#include "accounting/QbCompanyFile.h"
#include "qbwc/Connector.h"
#include "qbwc/Qwc.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <iostream>
#include <string>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

int fail(const QString& message)
{
    err << "ferrow-qbwc-sim: " << message << "\n";
    err.flush();
    return 1;
}

// The first line of standard input, as a service account's password is handed to a tool.
QString readPassword()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString qwcPath, companyPath, caPath;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--qwc"))
            qwcPath = args[i + 1];
        else if (args[i] == QLatin1String("--company-file"))
            companyPath = args[i + 1];
        else if (args[i] == QLatin1String("--ca"))
            caPath = args[i + 1];
    }
    if (qwcPath.isEmpty() || companyPath.isEmpty() || args.size() % 2 != 0)
        return fail(QStringLiteral("usage: ferrow-qbwc-sim --qwc FILE --company-file FILE [--ca CERT.pem]"));

    QFile qwcFile(qwcPath);
    if (!qwcFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be read: %2").arg(qwcPath, qwcFile.errorString()));
    ferrow::qbwc::QwcFile qwc;
    QString error;
    if (!ferrow::qbwc::readQwc(QString::fromUtf8(qwcFile.readAll()), qwc, error))
        return fail(error);

    ferrow::qbwc::ConnectorOptions o;
    o.url = QUrl(qwc.appUrl);
    o.userName = qwc.userName;
    if (!ferrow::qbwc::isWebConnectorUrl(o.url, error))
        return fail(error);
    if (!caPath.isEmpty()) {
        o.trusted = QSslCertificate::fromPath(caPath, QSsl::Pem);
        if (o.trusted.isEmpty())
            return fail(QStringLiteral("%1 holds no PEM certificate.").arg(caPath));
    }
    o.password = readPassword();
    o.company = std::make_shared<ferrow::qb::CompanyFile>(companyPath);

    const ferrow::qbwc::ConnectorRun run = ferrow::qbwc::runWebConnector(o);
    for (const QString& line : run.log)
        out << line << "\n";
    if (!run.error.isEmpty())
        return 1;
    if (run.authenticated == QLatin1String("none"))
        out << "Nothing to do: no run of the accounting sync waits for QuickBooks.\n";
    else
        out << "Update done: " << run.requests << " request(s) carried out by " << companyPath << ".\n";
    return 0;
}
