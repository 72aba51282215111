// The local company file answers the components as the accounting package does, and the
// components' settings file chooses where their requests go.
#include "QbStatus.h"
#include "accounting/Accounting.h"
#include "accounting/QbCompanyFile.h"
#include "support/db/SettingsFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <functional>
#include <gtest/gtest.h>

using namespace ferrow::qb;

namespace {

// A fixture that gives each test its own company file in a fresh temporary folder, so no test sees
// another test's customers, items or transactions.
class CompanyFileTest : public ::testing::Test {
protected:
    // This is declared before file because file's initializer calls dir.filePath, and members are
    // initialized in declaration order.
    QTemporaryDir dir;
    // Shared because every Customer, Invoice and CreditMemo below is built from it, and all of
    // them must reach the same company file.
    std::shared_ptr<CompanyFile> file = std::make_shared<CompanyFile>(dir.filePath("company.db"));

    // Every transaction from addTransaction names these two items, so they go into the list before
    // each test. The "unknown item" cases rely on "Fuel Surcharge" not being one of them.
    void SetUp() override { file->addItems({"Contract", "Driver File Review"}); }

    // Adds a customer with only a name set. A refusal surfaces from add(), and the tests wrap the
    // call in statusOf to read the status and message.
    void addCustomer(const QString& name)
    {
        Customer c(file);
        c.reset();
        c.setCustomerName(name);
        c.add();
    }

    // An invoice (or credit memo) of two lines for the customer.
    QString addTransaction(Transaction& t, const QString& customer, const QString& ref,
                           const QString& secondItem = "Driver File Review")
    {
        // reset comes first because one object is reused for several transactions, as invoice is
        // in FindsATransactionByItsNumberForItsCustomer.
        t.reset();
        t.setRefNumber(ref);
        t.setCustomerName(customer);
        // Dates are sent as month/day/year and read back as year-month-day, so 3/28/2024 returns
        // as 2024-03-28.
        t.setTransactionDate("3/28/2024");
        t.setDueDate("4/27/2024");
        t.setToBePrinted(true);
        t.setLineCount(2);
        t.setLineItemName(0, "Contract");
        t.setLineDescription(0, "Monthly Compliance Service");
        // Quantities are set through config strings, not a setter; the second one, 2.5, must come
        // back as the text "2.5".
        t.config("Items[0].Quantity=1");
        // Prices are whole cents, as the priceCents check below reads them: 85000 here and 6533 on
        // the second line.
        t.setLinePrice(0, 85000);
        t.setLineItemName(1, secondItem);
        // The ampersand and angle brackets must survive the XML request and come back unchanged.
        t.setLineDescription(1, "Files & <notes>");
        t.config("Items[1].Quantity=2.5");
        t.setLinePrice(1, 6533);
        t.add();
        // The ID is read from the object after add, so it is the one the company file assigned.
        return t.transactionId();
    }
};

} // namespace

TEST_F(CompanyFileTest, CustomersHaveUniqueNames)
{
    addCustomer("Harbor Line Carriers");
    QString message;
    // Names compare without regard to letter case. The second name is refused with NameInUse, and
    // the message quotes it exactly as it was sent.
    EXPECT_EQ(statusOf([&] { addCustomer("HARBOR line carriers"); }, &message), NameInUse);
    EXPECT_EQ(message, "The name \"HARBOR line carriers\" of the list element is already in use.");
    // An empty name is refused as a save error, not as a name clash.
    EXPECT_EQ(statusOf([&] { addCustomer(""); }), SaveError);

    Customer c(file);
    // Lookup by name also ignores case, and it returns the name as stored, not as asked.
    c.getByName("harbor line carriers");
    EXPECT_EQ(c.customerName(), "Harbor Line Carriers");
    EXPECT_TRUE(c.listId().startsWith("80000001-")) << c.listId().toStdString();
    // A prefix of a stored name does not match. The message quotes the name asked for inside
    // parentheses.
    EXPECT_EQ(statusOf([&] { c.getByName("Harbor Line"); }, &message), ObjectNotFound);
    EXPECT_TRUE(message.contains("(\"Harbor Line\")")) << message.toStdString();
}

TEST_F(CompanyFileTest, TransactionsKeepWhatWasSent)
{
    addCustomer("O'Neil & Sons Freight");
    Invoice invoice(file);
    const QString id = addTransaction(invoice, "O'Neil & Sons Freight", "1041");
    // Kept so the update below can be shown to replace the edit sequence.
    const QString sequence = invoice.editSequence();
    EXPECT_FALSE(id.isEmpty());

    Invoice read(file);
    // A separate object reads the invoice back, so each check sees what the company file kept, not
    // what the sending object still holds.
    read.get(id);
    EXPECT_EQ(read.refNumber(), "1041");
    EXPECT_EQ(read.customerName(), "O'Neil & Sons Freight");
    EXPECT_EQ(read.transactionDate(), "2024-03-28");
    EXPECT_EQ(read.dueDate(), "2024-04-27");
    EXPECT_TRUE(read.toBePrinted());
    ASSERT_EQ(read.lines().size(), 2);
    EXPECT_EQ(read.lines()[1].description, "Files & <notes>");
    EXPECT_EQ(read.lines()[1].quantity, "2.5");
    // priceCents is optional; value_or(0) turns a missing price into a failed comparison against
    // 6533.
    EXPECT_EQ(read.lines()[1].priceCents.value_or(0), 6533);

    // A second transaction gets its own ID; each change a new edit sequence.
    CreditMemo memo(file);
    // The credit memo's ID must differ from the invoice's, so IDs are not numbered separately for
    // each transaction kind.
    const QString memoId = addTransaction(memo, "O'Neil & Sons Freight", "1042");
    EXPECT_NE(memoId, id);
    // read holds the edit sequence it got from get, which is still current, so this update is
    // accepted.
    read.setDueDate("5/1/2024");
    read.update();
    EXPECT_EQ(read.transactionId(), id);
    EXPECT_NE(read.editSequence(), sequence);
    EXPECT_EQ(read.dueDate(), "2024-05-01");
    // The update names no line, and both lines are still there afterwards.
    EXPECT_EQ(read.lines().size(), 2) << "an update that names no line keeps the lines";
}

TEST_F(CompanyFileTest, RefusesWhatThePackageRefuses)
{
    addCustomer("Harbor Line Carriers");
    Invoice invoice(file);
    const QString invoiceId = addTransaction(invoice, "Harbor Line Carriers", "7");
    CreditMemo memo(file);
    const QString memoId = addTransaction(memo, "Harbor Line Carriers", "8");

    // Each case is an operation that must fail, the status it must give, and a text its message
    // must contain. An empty text matches any message.
    struct Case {
        const char* what;
        std::function<void()> operation;
        int number;
        QString message;  // contained in the statusMessage
    };
    // These live outside the cases so the stale-sequence case has two objects reading the same
    // invoice.
    Invoice first(file);
    Invoice second(file);
    // The cases run in order and some depend on earlier ones. The delete removes invoiceId, so the
    // last case's get of it fails.
    const Case cases[] = {
        {"unknown customer", [&] { Invoice i(file); addTransaction(i, "Nobody Trucking", "9"); }, InvalidReference,
         "Customer \"Nobody Trucking\" in the Invoice"},
        {"unknown item",
         [&] { Invoice i(file); addTransaction(i, "Harbor Line Carriers", "10", "Fuel Surcharge"); },
         InvalidReference, "Item \"Fuel Surcharge\" in the Invoice line."},
        {"unknown item on a credit memo",
         [&] { CreditMemo m(file); addTransaction(m, "Harbor Line Carriers", "11", "Fuel Surcharge"); },
         InvalidReference, "Item \"Fuel Surcharge\" in the Credit Memo line."},
        {"unknown item in a change",
         [&] {
             Invoice i(file);
             i.get(invoiceId);
             // The change replaces the invoice's lines with a single line naming an item the list
             // lacks. The update must be refused just as an add would be.
             i.setLineCount(1);
             i.setLineItemName(0, "Fuel Surcharge");
             i.update();
         },
         InvalidReference, "Item \"Fuel Surcharge\" in the Invoice line."},
        {"a credit memo is no invoice", [&] { Invoice(file).get(memoId); }, ObjectNotFound, memoId},
        {"an invoice is no credit memo", [&] { CreditMemo(file).get(invoiceId); }, ObjectNotFound, ""},
        {"stale edit sequence",
         [&] {
             // Both objects read the same edit sequence. first's update replaces it, so second's
             // update, still carrying the old one, is refused as out of date.
             first.get(invoiceId);
             second.get(invoiceId);
             first.setToBePrinted(false);
             first.update();
             second.setToBePrinted(true);
             second.update();
         },
         EditSequenceOutOfDate, "is out-of-date"},
        {"delete of a deleted invoice",
         [&] {
             Invoice i(file);
             i.get(invoiceId);
             // The first delete succeeds. The second finds nothing and reports
             // ObjectCannotBeFound, a different status from the ObjectNotFound that a get reports.
             i.deleteTransaction();
             i.deleteTransaction();
         },
         ObjectCannotBeFound, "specified in the request cannot be found"},
        {"get of the deleted invoice", [&] { Invoice(file).get(invoiceId); }, ObjectNotFound, ""},
    };
    for (const Case& c : cases) {
        // A fresh message for each case, so text left by an earlier case cannot satisfy contains.
        QString message;
        EXPECT_EQ(statusOf(c.operation, &message), c.number) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.message)) << c.what << ": " << message.toStdString();
    }
    // The credit memo is untouched by all of it, and no refused transaction was kept.
    CreditMemo still(file);
    // Nothing refused was kept: the memo keeps its number, and numbers 10 and 11, refused for an
    // unknown item, are not found.
    still.get(memoId);
    EXPECT_EQ(still.refNumber(), "8");
    EXPECT_FALSE(Invoice(file).findByRefNumber("10", "Harbor Line Carriers"));
    EXPECT_FALSE(CreditMemo(file).findByRefNumber("11", "Harbor Line Carriers"));
}

TEST_F(CompanyFileTest, AnswersWhichItemsItHolds)
{
    // Adding a name the list holds, in any case, leaves the list as it is; a blank name is refused.
    file->addItems({"CONTRACT", "Drug And Alcohol Test"});
    // A blank item name is a save error, like a blank customer name.
    EXPECT_EQ(statusOf([&] { file->addItems({""}); }), SaveError);

    struct Case {
        QStringList asked;
        QStringList missing;
    };
    // missingItems returns the asked names that the list lacks, in the order asked. Matching
    // ignores case and surrounding spaces, and an empty request gives an empty answer.
    const Case cases[] = {
        {{}, {}},
        {{"Contract", "Drug And Alcohol Test"}, {}},
        {{"contract", " Driver File Review "}, {}},
        {{"Fuel Surcharge"}, {"Fuel Surcharge"}},
        {{"Tolls", "Contract", "Fuel Surcharge"}, {"Tolls", "Fuel Surcharge"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missingItems(file, c.asked), c.missing) << c.asked.join(", ").toStdString();

    // The whole list, by the names it holds.
    const Element all = responseElement(
        file->process(request([](QXmlStreamWriter& w) { w.writeEmptyElement("ItemQueryRq"); })), "ItemQueryRs");
    // The request is written raw as an empty ItemQueryRq. Each ItemServiceRet in the ItemQueryRs
    // answer yields one FullName.
    QStringList names;
    for (const Element* item : all.childrenNamed("ItemServiceRet"))
        names << item->childText("FullName");
    // Three names, not five: "CONTRACT" added nothing, and "Contract" keeps the spelling it was
    // first stored with.
    EXPECT_EQ(names, (QStringList{"Contract", "Driver File Review", "Drug And Alcohol Test"}));
}

TEST_F(CompanyFileTest, FindsATransactionByItsNumberForItsCustomer)
{
    addCustomer("Harbor Line Carriers");
    addCustomer("Summit Freight");
    Invoice invoice(file);
    const QString harbor1041 = addTransaction(invoice, "Harbor Line Carriers", "1041");
    addTransaction(invoice, "Summit Freight", "1042");
    // The same number for the same customer again; the company file accepts a duplicate reference
    // number.
    const QString harbor1041b = addTransaction(invoice, "Harbor Line Carriers", "1041");
    CreditMemo memo(file);
    const QString memo1041 = addTransaction(memo, "Harbor Line Carriers", "1041");

    // except is a transaction ID to pass over. found is the ID expected, or empty when nothing may
    // match.
    struct Case {
        const char* what;
        Transaction* kind;
        const char* number;
        const char* customer;
        QString except;
        QString found;   // empty: none
    };
    // With two invoices numbered 1041, the search returns the one added first unless except names
    // it. A credit memo is searched separately, and "104" finds nothing because the whole number
    // must match.
    const Case cases[] = {
        {"an invoice", &invoice, "1041", "Harbor Line Carriers", "", harbor1041},
        {"the first of two", &invoice, "1041", "harbor line carriers", "", harbor1041},
        {"other than the one named", &invoice, "1041", "Harbor Line Carriers", harbor1041, harbor1041b},
        {"a credit memo has its own", &memo, "1041", "Harbor Line Carriers", "", memo1041},
        {"another customer's number", &invoice, "1042", "Harbor Line Carriers", "", ""},
        {"not a prefix", &invoice, "104", "Harbor Line Carriers", "", ""},
        {"an unknown customer", &invoice, "1041", "Nobody Trucking", "", ""},
        {"no customer", &memo, "1041", "", "", ""},
    };
    for (const Case& c : cases) {
        // The cases share two objects, so each search starts from a reset object.
        c.kind->reset();
        const bool found = c.kind->findByRefNumber(c.number, c.customer, c.except);
        EXPECT_EQ(found, !c.found.isEmpty()) << c.what;
        // The ID is compared only on a match.
        if (found)
            EXPECT_EQ(c.kind->transactionId(), c.found) << c.what;
    }
}

TEST_F(CompanyFileTest, AnUnreadableMessageOrFileIsReported)
{
    // A message cut off before its closing tags is reported as InternalError.
    EXPECT_EQ(statusOf([&] { file->process("<QBXML><QBXMLMsgsRq>"); }), InternalError);
    // A folder where the file should be cannot be opened as one.
    auto blocked = std::make_shared<CompanyFile>(dir.path());
    QString message;
    // Building a CompanyFile on a folder does not fail. The failure comes with the first request,
    // as SystemNotAvailable with "cannot be opened".
    EXPECT_EQ(statusOf([&] { Customer(blocked).getByName("Anyone"); }, &message), SystemNotAvailable);
    EXPECT_TRUE(message.contains("cannot be opened")) << message.toStdString();
}

TEST(AccountingSettings, ChooseTheTransport)
{
    // Each case is the settings text, the expected kind, the company file relative to the folder,
    // the URL, and a text the error must contain, empty when parsing must succeed.
    struct Case {
        const char* text;
        AccountingSettings::Kind kind;
        const char* companyFile;  // relative to the folder
        const char* url;
        const char* error;        // contained in the error; empty when the settings are usable
    };
    const Case cases[] = {
        {"", AccountingSettings::CompanyFile, "default.db", "", ""},
        {"# local file\nTransport=CompanyFile\nCompanyFile=books/firm.db\n", AccountingSettings::CompanyFile,
         "books/firm.db", "", ""},
        {"Transport=HTTP\r\nURL=http://127.0.0.1:8089/qbxml\r\n", AccountingSettings::Http, "default.db",
         "http://127.0.0.1:8089/qbxml", ""},
        {"url = https://books.example/qbxml", AccountingSettings::Http, "default.db", "https://books.example/qbxml", ""},
        {"URL=http://localhost:8089/qbxml", AccountingSettings::Http, "default.db", "http://localhost:8089/qbxml", ""},
        // The firm's invoices and the URL's Basic credentials go in clear to this computer only.
        {"URL=http://user:pw@books.example:8080/qbxml", AccountingSettings::CompanyFile, "default.db", "",
         "line 1: URL must be an https address for books.example"},
        {"URL=http://192.168.1.5/qbxml", AccountingSettings::CompanyFile, "default.db", "", "must be an https address"},
        {"Transport=HTTP", AccountingSettings::Http, "default.db", "", "needs a URL"},
        {"Transport=Fax", AccountingSettings::CompanyFile, "default.db", "", "line 1: Transport must be CompanyFile, HTTP or WebConnector"},
        {"\nURL=ftp://books.example/", AccountingSettings::CompanyFile, "default.db", "", "line 2: URL must be"},
        {"Password=secret", AccountingSettings::CompanyFile, "default.db", "", "unknown key \"Password\""},
        {"CompanyFile", AccountingSettings::CompanyFile, "default.db", "", "Key=Value"},
        {"QBXMLVersion=16.0", AccountingSettings::CompanyFile, "default.db", "", ""},
        {"QBXMLVersion=13", AccountingSettings::CompanyFile, "default.db", "", "QBXMLVersion must be a version number"},
        {"QBXMLVersion=13.0\"?><x", AccountingSettings::CompanyFile, "default.db", "", "QBXMLVersion must be"},
        {"QBXMLVersion=v13.0", AccountingSettings::CompanyFile, "default.db", "", "QBXMLVersion must be"},
        {"QBXMLVersion=", AccountingSettings::CompanyFile, "default.db", "", "QBXMLVersion must be"},
    };
    const QString folder = QStringLiteral("/opt/ferrow");
    for (const Case& c : cases) {
        // The third argument is the default company file. A relative CompanyFile value is resolved
        // against the folder.
        const AccountingSettings s = parseAccountingSettings(c.text, folder, folder + "/default.db");
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.error))) << c.text << " -> " << s.error.toStdString();
        // This checks both directions, since contains with an empty text is always true and would
        // let an unexpected error pass.
        EXPECT_EQ(s.error.isEmpty(), QByteArray(c.error).isEmpty()) << c.text;
        // When there is an error, the kind, file and URL columns are not checked.
        if (!s.error.isEmpty())
            continue;
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.companyFile, folder + "/" + c.companyFile) << c.text;
        EXPECT_EQ(s.url.toString().toStdString(), std::string(c.url)) << c.text;
    }

    // The limits of an HTTP request.
    const AccountingSettings limited =
        parseAccountingSettings("URL=http://127.0.0.1:8089/qbxml\nIdleTimeout=5\nrequesttimeout=60\nMaxAnswerMB=8",
                                folder, folder + "/default.db");
    EXPECT_TRUE(limited.error.isEmpty()) << limited.error.toStdString();
    // Timeouts are given in seconds and kept in milliseconds, so 5 becomes 5000. MaxAnswerMB of 8
    // becomes 8×1024×1024 bytes.
    EXPECT_EQ(limited.limits.idleMs, 5000);
    EXPECT_EQ(limited.limits.totalMs, 60000);
    EXPECT_EQ(limited.limits.maxAnswerBytes, 8 * 1024 * 1024);
    // The answer limit when the file sets none.
    EXPECT_EQ(HttpLimits().maxAnswerBytes, 4 * 1024 * 1024);
    // Zero, a word, a leading plus, 2048 and an empty value are each refused with the same "must
    // be a whole number" wording.
    for (const char* bad : {"IdleTimeout=0", "RequestTimeout=ten", "MaxAnswerMB=+4", "MaxAnswerMB=2048", "IdleTimeout="})
        EXPECT_TRUE(parseAccountingSettings(bad, folder, folder + "/default.db").error.contains("must be a whole number"))
            << bad;

    // The version the requests declare: 13.0 unless the file names another.
    QTemporaryDir dir;
    // With no QBXMLVersion the version is 13.0.
    EXPECT_EQ(parseAccountingSettings("", folder, folder + "/default.db").qbxmlVersion, "13.0");
    const std::shared_ptr<Transport> newer = openTransport(
        parseAccountingSettings("CompanyFile=company.db\nQBXMLVersion=16.0", dir.path(), dir.filePath("default.db")));
    Customer asking(newer);
    // The lookup fails because no customer exists, but lastRequest still holds the request. The
    // version appears in its processing instruction.
    statusOf([&] { asking.getByName("Anyone"); });
    EXPECT_TRUE(asking.lastRequest().contains("<?qbxml version=\"16.0\"?>")) << asking.lastRequest().toStdString();

    // Without the file nothing is sent anywhere, and the refusal names every place looked and
    // says how to set it up; unusable settings report themselves on use.
    testing_support::OwnSettingsFolders folders;
    testing_support::markBuildFolder(dir.path());
    // With no accounting.txt anywhere, the settings are marked notSetUp. The error lists the build
    // folder, the user folder and the machine folder in that order.
    const AccountingSettings none =
        readAccountingSettings(db::findSettingsFile("accounting.txt", dir.path()), dir.filePath("accounting.db"));
    EXPECT_TRUE(none.notSetUp);
    for (const QString& part :
         {QString("not set up: Ferrow looked for accounting.txt in \"%1/accounting.txt\", \"%2/accounting.txt\" and "
                  "\"%3/accounting.txt\" and found none")
              .arg(dir.path(), folders.user(), folders.machine()),
          QString("the section \"The accounting package (QB Sync)\" of the administrator's guide")})
        EXPECT_TRUE(none.error.contains(part)) << none.error.toStdString();
    // Unusable settings open no company file. A request fails with SystemNotAvailable, and the
    // default accounting.db is never created.
    EXPECT_EQ(dynamic_cast<CompanyFile*>(openTransport(none).get()), nullptr);
    EXPECT_EQ(statusOf([&] { Customer(openTransport(none)).getByName("Anyone"); }), SystemNotAvailable);
    EXPECT_FALSE(QFile::exists(dir.filePath("accounting.db")));
    // Settings made by hand with only an error: a request reports that error word for word.
    AccountingSettings broken;
    broken.error = "accounting.txt, line 3: unknown key \"Pasword\".";
    QString message;
    EXPECT_EQ(statusOf([&] { Customer(openTransport(broken)).getByName("Anyone"); }, &message), SystemNotAvailable);
    EXPECT_EQ(message, broken.error);

    // Found as config.txt is: here in the user's folder, its relative paths taken from there.
    ASSERT_TRUE(QDir().mkpath(folders.user()));
    // A file in the user folder is found when the build folder has none. path records where it was
    // found, and books.db resolves against the user folder.
    QFile user(QDir(folders.user()).filePath("accounting.txt"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("CompanyFile=books.db\nQBXMLVersion=16.0\n");
    user.close();
    const AccountingSettings found =
        readAccountingSettings(db::findSettingsFile("accounting.txt", dir.path()), dir.filePath("accounting.db"));
    EXPECT_EQ(found.error, "");
    EXPECT_EQ(found.path, user.fileName());
    EXPECT_EQ(found.companyFile, QDir(folders.user()).filePath("books.db"));
    EXPECT_EQ(found.qbxmlVersion, "16.0");

    // The Web Connector: the window queues its runs; nothing is sent from the program.
    const AccountingSettings connector = parseAccountingSettings("Transport=WebConnector", folder, folder + "/default.db");
    // WebConnector parses without error, but any request from the program fails with
    // SystemNotAvailable naming the Web Connector service.
    EXPECT_EQ(connector.error, "");
    EXPECT_EQ(connector.kind, AccountingSettings::WebConnector);
    EXPECT_EQ(statusOf([&] { Customer(openTransport(connector)).getByName("Anyone"); }, &message), SystemNotAvailable);
    EXPECT_TRUE(message.contains("Web Connector service")) << message.toStdString();
}

TEST(CompanyFile, IsReadableByItsUserAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("books/accounting.db");
    // The first write creates the missing books folder and the file.
    CompanyFile(path).addItems({"Contract"});
    // ReadUser and WriteUser describe the current user apart from the owner bits, so they are
    // masked out. What remains must be the owner's read and write bits only, with nothing for
    // group or others.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}
