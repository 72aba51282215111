// Setting the service up: "ferrow-admin qwc" and the .qwc file it writes, the settings file the
// service reads, and the password it keeps only as a hash.
#include "QbwcFixture.h"

#include "qbwc/Qwc.h"
#include "qbwc/Settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

using namespace qbwc_test;

namespace {

struct Admin {
    int exitCode = -1;
    QString out, err;
};

Admin admin(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(FERROW_ADMIN_TOOL, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(Setup, TheQwcFileHasTheDocumentedShapeAndTheSettingsKeepOnlyAHash)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath("qbwc.txt");
    const QString qwcPath = dir.filePath("ferrow.qwc");
    QFile pre(settings);
    ASSERT_TRUE(pre.open(QIODevice::WriteOnly));
    pre.write("# the books machine\nPort=8443\nUserName=old\n");
    pre.close();

    const Admin first = admin({"qwc", "--url", "https://books.example:8443/qbwc", "--user", "books", "--out", qwcPath,
                               "--settings", settings},
                              "S3cret pass phrase\n");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();

    // The elements in the order the Web Connector's guide gives them, nothing else.
    QXmlStreamReader r(readAll(qwcPath));
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name().toString(), "QBWCXML");
    QStringList names, values;
    while (r.readNextStartElement()) {
        names << r.name().toString();
        if (r.name() == QLatin1String("Scheduler")) {
            ASSERT_TRUE(r.readNextStartElement());
            names << r.name().toString();
            values << r.readElementText();
            r.skipCurrentElement();
        } else {
            values << r.readElementText();
        }
    }
    EXPECT_FALSE(r.hasError());
    EXPECT_EQ(names, (QStringList{"AppName", "AppID", "AppURL", "AppDescription", "AppSupport", "UserName", "OwnerID",
                                  "FileID", "QBType", "Scheduler", "RunEveryNMinutes", "IsReadOnly"}));
    EXPECT_EQ(values[0], "Ferrow");
    EXPECT_EQ(values[2], "https://books.example:8443/qbwc");
    EXPECT_EQ(values[4], "https://books.example:8443/support");
    EXPECT_EQ(values[5], "books");
    EXPECT_TRUE(isGuid(values[6])) << values[6].toStdString();
    EXPECT_TRUE(isGuid(values[7])) << values[7].toStdString();
    EXPECT_NE(values[6], values[7]);
    EXPECT_EQ(values[8], "QBFS");
    EXPECT_GE(values[9].toInt(), 1);
    EXPECT_LE(values[9].toInt(), 15);
    EXPECT_EQ(values[10], "false");

    // The settings: the comment and port kept, the user replaced, the password only as a hash,
    // readable by their owner only.
    const QString text = readAll(settings);
    EXPECT_TRUE(text.startsWith("# the books machine\nPort=8443\nUserName=books\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("S3cret"));
    EXPECT_EQ(QFile::permissions(settings) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    ServiceSettings s;
    QString error;
    ASSERT_TRUE(readServiceSettings(settings, s, error)) << error.toStdString();
    EXPECT_TRUE(db::verifyPassword(s.passwordHash, "S3cret pass phrase"));
    EXPECT_EQ(s.ownerId, values[6]);
    EXPECT_EQ(s.fileId, values[7]);

    // Made again (a new password, another address): the same GUIDs, so the Web Connector keeps
    // knowing the service.
    const Admin again = admin({"qwc", "--url", "https://192.168.1.10:9443/qbwc", "--user", "books", "--settings",
                               settings},
                              "Another one, long enough\n");
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    QwcFile q;
    ASSERT_TRUE(readQwc(again.out, q, error)) << error.toStdString();
    EXPECT_EQ(q.ownerId, s.ownerId);
    EXPECT_EQ(q.fileId, s.fileId);
    EXPECT_EQ(q.appUrl, "https://192.168.1.10:9443/qbwc");
    ASSERT_TRUE(readServiceSettings(settings, s, error));
    EXPECT_TRUE(db::verifyPassword(s.passwordHash, "Another one, long enough"));

    // The service takes the password from those settings.
    struct NoWork : RequestSource {
        bool hasWork(const QString&) override { return false; }
        std::unique_ptr<Job> open(const QString&) override { return nullptr; }
    } nothing;
    Harness service({s.userName, s.passwordHash}, nothing);
    const auto login = [&](const QString& password) {
        return soapCall(service.url(), "authenticate", {{"strUserName", "books"}, {"strPassword", password}}).value(1);
    };
    EXPECT_EQ(login("Another one, long enough"), "none");
    EXPECT_EQ(login("S3cret pass phrase"), "nvu");

    // Refused, changing nothing: an address the Web Connector will not call, no password.
    const QString before = readAll(settings);
    for (const auto& [url, input] : {std::pair{"http://books.example:8080/qbwc", "x\n"},
                                     std::pair{"https://books.example:8443/qbwc", "\n"}}) {
        const Admin refused = admin({"qwc", "--url", url, "--user", "books", "--settings", settings}, input);
        EXPECT_EQ(refused.exitCode, 1) << url;
        EXPECT_FALSE(refused.err.isEmpty());
    }
    EXPECT_EQ(readAll(settings), before);
}

TEST(Setup, AServicePasswordUnder16CharactersIsRefusedOrReplacedByOneMadeAndShownOnce)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath("qbwc.txt");
    const auto qwc = [&](const QByteArray& input) {
        return admin({"qwc", "--url", "https://books.example:8443/qbwc", "--user", "books", "--out",
                      dir.filePath("ferrow.qwc"), "--settings", settings},
                     input);
    };
    const auto hash = [&] {
        ServiceSettings s;
        QString error;
        return readServiceSettings(settings, s, error) ? s.passwordHash : QString();
    };
    ASSERT_EQ(qwc("Sixteen chars ok\n").exitCode, 0);
    const QString kept = hash();
    EXPECT_TRUE(db::verifyPassword(kept, "Sixteen chars ok"));

    // Fifteen characters (one of them beyond ASCII), and an offer turned down: nothing changes.
    for (const QByteArray& input : {QByteArray("Fifteen chars!!\nno\n"), QByteArray("Fünfzehn Zeiche\n\n")}) {
        SCOPED_TRACE(input.toStdString());
        const Admin refused = qwc(input);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("must have at least 16 characters")) << refused.err.toStdString();
        EXPECT_EQ(hash(), kept);
    }

    // The offer taken: a password is made, kept as a hash, and shown once.
    const Admin made = qwc("short\nyes\n");
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QRegularExpression shown("shown this once[^\n]*\n  (\\S+)\n");
    const QRegularExpressionMatch m = shown.match(made.err);
    ASSERT_TRUE(m.hasMatch()) << made.err.toStdString();
    const QString password = m.captured(1);
    EXPECT_GE(password.size(), 16);
    EXPECT_EQ(made.err.count(password), 1);
    EXPECT_FALSE(readAll(settings).contains(password));
    EXPECT_TRUE(db::verifyPassword(hash(), password));
    // Made anew each time.
    EXPECT_FALSE(qwc("short\nyes\n").err.contains(password));
}

TEST(Setup, SettingsThatCannotBeUsedAreRefusedNamingTheLine)
{
    struct Case {
        const char* text;
        const char* says;   // empty: accepted and checked
    };
    const QString hash = "PasswordHash=" + passwordHash() + "\nUserName=books\n";
    const Case cases[] = {
        {"Port=70000\n", "line 1: Port"},
        {"# fine\nColour=blue\n", "line 2: unknown key \"Colour\""},
        {"Address=books.example\n", "line 1: Address"},
        {"just words\n", "line 1: a line must read"},
    };
    for (const Case& c : cases) {
        ServiceSettings s;
        QString error;
        EXPECT_FALSE(parseServiceSettings(c.text, "/srv/ferrow", s, error)) << c.text;
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    }

    // Plain HTTP only on a loopback address; a clear-text password is never accepted.
    struct Check {
        QString text;
        bool ok;
    };
    const Check checks[] = {
        {hash + "Address=127.0.0.1\n", true},
        {hash + "Address=0.0.0.0\n", false},
        {hash + "Certificate=c.pem\nKey=k.pem\n", true},
        {"UserName=books\nPasswordHash=secret\nAddress=127.0.0.1\n", false},
        {"Address=127.0.0.1\n", false},
    };
    for (const Check& c : checks) {
        ServiceSettings s;
        QString error;
        ASSERT_TRUE(parseServiceSettings(c.text, "/srv/ferrow", s, error)) << error.toStdString();
        EXPECT_EQ(checkServiceSettings(s, error), c.ok) << c.text.toStdString();
        if (c.ok)
            EXPECT_EQ(s.configFile, "/srv/ferrow/config.txt");
    }
    ServiceSettings s;
    QString error;
    ASSERT_TRUE(parseServiceSettings("Certificate=tls/c.pem\nKey=/etc/k.pem\nConfig=../ferrow/config.txt\n", "/srv/qbwc",
                                     s, error));
    EXPECT_EQ(s.certificateFile, "/srv/qbwc/tls/c.pem");
    EXPECT_EQ(s.keyFile, "/etc/k.pem");
    EXPECT_EQ(s.configFile, "/srv/ferrow/config.txt");
    EXPECT_EQ(s.port, 8443);
}

// The key of a service running as nobody:nogroup, owned and opened as each case says; a
// warning's advice, run as root, must silence it and leave a key the service can still read.
struct KeyCase {
    const char* name;
    mode_t mode;
    uid_t owner;  // kService, root or another user
    gid_t group;  // kService or another group
    bool warns;
};
constexpr uid_t kService = 65534; // nobody, in the group nogroup
constexpr uid_t kAnother = 4242;

class KeyCheck : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCheck, WarnsOnlyWhenOthersMayReadAndItsAdviceKeepsTheServiceReading)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the key to other users needs root";
    const KeyCase& c = GetParam();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString key = dir.filePath("it's.key");
    QFile f(key);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-----BEGIN PRIVATE KEY-----\n");
    f.close();
    const QByteArray path = QFile::encodeName(key);
    ASSERT_EQ(::chown(path.constData(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.constData(), c.mode), 0);

    const QString warning = keyFileWarning(key, kService, kService);
    if (!c.warns) {
        EXPECT_EQ(warning, "");
        return;
    }
    EXPECT_TRUE(warning.startsWith("Other users of this computer can read or change the TLS key " + key))
        << warning.toStdString();
    const QString marker = "run as root: ";
    ASSERT_TRUE(warning.contains(marker)) << warning.toStdString();
    const QString advice = warning.mid(warning.indexOf(marker) + marker.size());
    EXPECT_EQ(advice, "chown root:nogroup '" + QString(key).replace("'", "'\\''") + "' && chmod 640 '" +
                          QString(key).replace("'", "'\\''") + "'");
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", advice}), 0) << advice.toStdString();
    EXPECT_EQ(keyFileWarning(key, kService, kService), "") << "the advice followed";
    // The service, not root, opens it.
    ASSERT_EQ(::setegid(kService), 0);
    ASSERT_EQ(::seteuid(kService), 0);
    QFile asService(key);
    const bool readable = asService.open(QIODevice::ReadOnly);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
    EXPECT_TRUE(readable) << "the service cannot read the key after the advice: " << advice.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCheck,
    ::testing::Values(KeyCase{"OwnedByTheService600", 0600, kService, kAnother, false},
                      KeyCase{"RootAndTheServicesGroup640", 0640, 0, kService, false},
                      KeyCase{"EveryoneReads644", 0644, 0, kService, true},
                      KeyCase{"AnotherGroupReadsAndWrites660", 0660, 0, kAnother, true},
                      KeyCase{"EveryoneWrites602", 0602, kService, kService, true},
                      KeyCase{"AnotherUserOwns600", 0600, kAnother, kService, true}),
    [](const auto& info) { return std::string(info.param.name); });
