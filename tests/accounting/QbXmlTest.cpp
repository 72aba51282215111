// The accounting components' qbXML: the requests they write (against golden files) and how
// they read the package's answers (against response samples).
#include "QbStatus.h"
#include "accounting/Accounting.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace ferrow::qb;

namespace {

// Resolves a fixture name under the qbxml folder, whose root comes from the FERROW_FIXTURES build
// definition; the name carries its own subfolder, such as requests/ or responses/.
QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(FERROW_FIXTURES "/qbxml")).filePath(name);
}

// Reads a fixture as UTF-8. A file that cannot be opened fails the current test through
// EXPECT_TRUE but still returns, giving an empty string, so the comparison that follows reports a
// mismatch as well.
QString readFixture(const QString& name)
{
    QFile f(fixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Answers each request with the next response sample and keeps what was asked.
class ScriptedTransport : public Transport {
public:
    // Loads every named sample from responses/ before any request is made, in the order given;
    // that order is the order of the requests the samples will answer.
    explicit ScriptedTransport(std::initializer_list<const char*> responses)
    {
        for (const char* r : responses)
            responses_.push_back(readFixture(QStringLiteral("responses/") + r));
    }
    // The request is kept before the queue is checked, so a test can still see what was sent after
    // the script runs dry. A request beyond the script throws SystemNotAvailable, the same number
    // a component with no transport reports in ValuesTheComponentsRefuse.
    QString process(const QString& requestXml) override
    {
        requests.append(requestXml);
        if (responses_.empty())
            throw QbError(SystemNotAvailable, "no response left");
        QString r = responses_.front();
        responses_.pop_front();
        return r;
    }
    // Every request in the order it arrived; the golden test compares only the last one.
    QStringList requests;

private:
    std::deque<QString> responses_;
};

// Fills invoices and credit memos alike, after a reset so nothing from an earlier use is carried
// over. Prices are whole cents (6500 here, which GetLoadsTheTransaction reads back as 6500), while
// quantities are set through config as text such as 2.5. The apostrophe, ampersand and angle
// brackets in the names and descriptions make the golden files fix how these characters are
// written out.
void fillInvoice(Transaction& t, qint32 firstPrice)
{
    t.reset();
    t.setRefNumber("1041");
    t.setCustomerName("O'Neil & Sons Freight");
    t.setTransactionDate("3/28/2024");
    t.setDueDate("4/27/2024");
    t.setToBePrinted(true);
    t.setLineCount(2);
    t.setLineItemName(0, "Contract");
    t.setLineDescription(0, "(March 2024) Monthly Compliance Service");
    t.config("Items[0].Quantity=1");
    t.setLinePrice(0, firstPrice);
    t.setLineItemName(1, "Driver File Review");
    t.setLineDescription(1, "Driver files <2 drivers>");
    t.config("Items[1].Quantity=2.5");
    t.setLinePrice(1, 6500);
}

// One golden request file, the answers scripted for the run, and the calls that produce the
// request. Only the last request sent is compared, so an earlier one, such as the query before a
// modify, only sets up the state the compared request is built from.
struct GoldenCase {
    const char* golden;
    std::initializer_list<const char*> responses;
    std::function<void(const std::shared_ptr<Transport>&)> operations;
};

} // namespace

TEST(QbXml, RequestsMatchTheGoldenFiles)
{
    // Where the scripted answer is a refusal, or belongs to another operation (the credit memo
    // gets the invoice answer), the call goes through statusOf. A thrown error then does not end
    // the test, and by that point the request has already been recorded.
    const GoldenCase cases[] = {
        {"customer_query.xml", {"customer_query_found.xml"},
         [](const std::shared_ptr<Transport>& t) { Customer(t).getByName("O'Neil & Sons <Freight>"); }},
        {"customer_add.xml", {"customer_add_name_in_use.xml"},
         [](const std::shared_ptr<Transport>& t) {
             Customer c(t);
             c.reset();
             c.setCustomerName("O'Neil & Sons Freight");
             // The address is given as tagged parts whose values are already escaped (&amp;).
             // ValuesTheComponentsRefuse shows that an unescaped ampersand or an unknown tag is
             // refused.
             c.setBillingAddress("<Addr1>O'Neil &amp; Sons Freight</Addr1><Addr2>4100 Depot Road</Addr2><Addr3></Addr3>"
                                 "<City>Dayton</City><State>OH</State><PostalCode>45402</PostalCode>");
             c.setPhone("(937) 555-0142");
             c.setFax("");
             c.setContactName("Maria O'Neil");
             c.setAltPhone("(937) 555-0199");
             c.setEmail("billing@oneil-freight.example");
             statusOf([&] { c.add(); });
         }},
        {"invoice_add.xml", {"invoice_add.xml"},
         [](const std::shared_ptr<Transport>& t) {
             Invoice i(t);
             fillInvoice(i, 85000);
             i.add();
         }},
        {"credit_memo_add.xml", {"invoice_add.xml"},
         [](const std::shared_ptr<Transport>& t) {
             CreditMemo m(t);
             fillInvoice(m, -1250);
             statusOf([&] { m.add(); });
         }},
        {"invoice_query.xml", {"invoice_query.xml"},
         [](const std::shared_ptr<Transport>& t) { Invoice(t).get("1F3-1712253311"); }},
        // Only the fields set after the get go out, and every line is sent as a new one.
        {"invoice_mod.xml", {"invoice_query.xml", "invoice_mod.xml"},
         [](const std::shared_ptr<Transport>& t) {
             Invoice i(t);
             i.reset();
             // The get consumes the first scripted answer and loads the ID and edit sequence that
             // the modify request is then built from.
             i.get("1F3-1712253311");
             i.setTransactionDate("4/1/2024");
             i.setDueDate("5/1/2024");
             i.setToBePrinted(true);
             i.setLineCount(1);
             i.setLineItemName(0, "Contract");
             i.setLineDescription(0, "(April 2024) Monthly Compliance Service");
             i.config("Items[0].Quantity=1");
             i.setLinePrice(0, 90000);
             i.update();
         }},
        // Every item the lines will name, in one query.
        {"item_query.xml", {"item_query_some_missing.xml"},
         [](const std::shared_ptr<Transport>& t) {
             missingItems(t, {"Contract", "Drug And Alcohol Test", "Fuel Surcharge"});
         }},
        {"txn_del.xml", {"invoice_query.xml", "txn_del.xml"},
         [](const std::shared_ptr<Transport>& t) {
             Invoice i(t);
             // The delete acts on the transaction the get loaded, so the query answer is scripted
             // first, and the golden file holds the delete request that follows it.
             i.get("1F3-1712253311");
             i.deleteTransaction();
         }},
    };
    // When FERROW_UPDATE_GOLDEN is set, each golden file is rewritten from what was sent instead
    // of being compared. A run in that mode therefore checks only that some request was sent.
    const bool update = qEnvironmentVariableIsSet("FERROW_UPDATE_GOLDEN");
    for (const GoldenCase& c : cases) {
        auto transport = std::make_shared<ScriptedTransport>(c.responses);
        c.operations(transport);
        // ASSERT ends the whole test here, because last() cannot be taken on an empty list.
        ASSERT_FALSE(transport->requests.isEmpty()) << c.golden;
        const QString name = QStringLiteral("requests/") + c.golden;
        const QString written = transport->requests.last();
        if (update) {
            QFile f(fixturePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(written.toUtf8());
            continue;
        }
        // The texts are compared as std::string so that a mismatch prints both texts in full.
        EXPECT_EQ(written.toStdString(), readFixture(name).toStdString()) << c.golden;
    }
}

TEST(QbXml, ResponsesBecomeTheOperationsOutcome)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> responses;
        std::function<QString(const std::shared_ptr<Transport>&)> operation;  // returns the ID read back
        int number;
        const char* description;  // the start of the statusMessage
        const char* id;
    };
    // Each case gives a status number, a prefix of the description and the ID the operation
    // returns. A case that throws never assigns the ID, so failing cases expect an empty one. Both
    // "customer unknown" (500) and "no match" (1) come out as not found below.
    const Case cases[] = {
        {"customer found", {"customer_query_found.xml"},
         [](auto t) { Customer c(t); c.getByName("O'Neil & Sons Freight"); return c.listId(); }, 0, "",
         "80000004-1712253090"},
        {"customer unknown", {"customer_query_not_found.xml"},
         [](auto t) { Customer(t).getByName("Harbor Line Carriers"); return QString(); }, 500,
         "The query request has not been fully completed. There was a required element (\"Harbor Line Carriers\")", ""},
        {"credit memo no match", {"credit_memo_query_no_match.xml"},
         [](auto t) { CreditMemo(t).get("1F3-1712253311"); return QString(); }, 1,
         "A query request did not find a matching object", ""},
        {"customer name in use", {"customer_add_name_in_use.xml"},
         [](auto t) { Customer c(t); c.setCustomerName("Harbor Line Carriers"); c.add(); return QString(); }, 3100,
         "The name \"Harbor Line Carriers\" of the list element is already in use.", ""},
        {"delete of a deleted transaction", {"invoice_query.xml", "txn_del_not_found.xml"},
         [](auto t) { Invoice i(t); i.get("1F3-1712253311"); i.deleteTransaction(); return QString(); }, 3120,
         "Object \"1F3-1712253311\" specified in the request cannot be found.", ""},
        {"stale edit sequence", {"invoice_query.xml", "invoice_mod_out_of_date.xml"},
         [](auto t) { Invoice i(t); i.get("1F3-1712253311"); i.setToBePrinted(true); i.update(); return QString(); },
         3200, "The provided edit sequence \"1712253311\" is out-of-date.", ""},
        // The items held come back with a warning that names one missing; any kind of item counts.
        {"items asked for", {"item_query_some_missing.xml"},
         [](auto t) { return missingItems(t, {"Fuel Surcharge", "contract", "Drug And Alcohol Test", "Tolls"}).join('|'); },
         0, "", "Fuel Surcharge|Tolls"},
        {"items not asked for", {"item_query_refused.xml"},
         [](auto t) { return missingItems(t, {"Contract"}).join('|'); }, 3020,
         "There was an error when converting the date value", ""},
        {"invoice added", {"invoice_add.xml"},
         [](auto t) { Invoice i(t); fillInvoice(i, 85000); i.add(); return i.transactionId(); }, 0, "",
         "1F3-1712253311"},
    };
    for (const Case& c : cases) {
        auto transport = std::make_shared<ScriptedTransport>(c.responses);
        // An empty prefix always matches startsWith, so a successful case, whose description
        // statusOf leaves untouched, passes this check.
        QString description = QStringLiteral("");
        QString id;
        // The ID is assigned only when the operation returns normally; after a throw it stays a
        // null QString, which converts to "".
        const int number = statusOf([&] { id = c.operation(transport); }, &description);
        EXPECT_EQ(number, c.number) << c.what;
        EXPECT_TRUE(description.startsWith(QString::fromUtf8(c.description))) << c.what << ": " << description.toStdString();
        EXPECT_EQ(id.toStdString(), std::string(c.id)) << c.what;
    }
    // Which answers mean "no such object".
    for (int code : {1, 500, 3120})
        EXPECT_TRUE(isNotFound(code)) << code;
    // Success is not "not found", and neither are refusals of an object that exists, such as 3100
    // (name in use) or 3200 (stale edit sequence).
    for (int code : {0, 1010, 3100, 3140, 3200})
        EXPECT_FALSE(isNotFound(code)) << code;
}

// Dates set as month/day/year come back in ISO form, and prices come back as whole cents.
// priceCents is optional, so value_or(0) compares a missing price as 0 instead of dereferencing
// it. The ASSERT on the line count guards the [1] index.
TEST(QbXml, GetLoadsTheTransaction)
{
    auto transport = std::make_shared<ScriptedTransport>(std::initializer_list<const char*>{"invoice_query.xml"});
    Invoice i(transport);
    i.get("1F3-1712253311");
    EXPECT_EQ(i.transactionId(), "1F3-1712253311");
    EXPECT_EQ(i.editSequence(), "1712253311");
    EXPECT_EQ(i.refNumber(), "1041");
    EXPECT_EQ(i.customerName(), "O'Neil & Sons Freight");
    EXPECT_EQ(i.transactionDate(), "2024-03-28");
    EXPECT_EQ(i.dueDate(), "2024-04-27");
    ASSERT_EQ(i.lines().size(), 2);
    EXPECT_EQ(i.lines()[1].description, "Driver files <2 drivers>");
    EXPECT_EQ(i.lines()[1].quantity, "2.5");
    EXPECT_EQ(i.lines()[1].priceCents.value_or(0), 6500);
}

// A number of 0 means the setter accepted the value. Each case runs on a fresh, reset invoice with
// no transport, so only the setters' own checks are tested. The line cases show that an Items[n]
// setting needs n below a line count set beforehand, and that config accepts only known setting
// names.
TEST(QbXml, ValuesTheComponentsRefuse)
{
    struct Case {
        const char* what;
        std::function<void(Invoice&)> set;
        int number;
    };
    const Case cases[] = {
        {"list date", [](Invoice& i) { i.setTransactionDate("12/2/2010"); }, 0},
        {"list date with a time", [](Invoice& i) { i.setDueDate("12/2/2010 3:04:05 PM"); }, 0},
        {"ISO date", [](Invoice& i) { i.setTransactionDate("2010-12-02"); }, 0},
        {"no such month", [](Invoice& i) { i.setTransactionDate("13/2/2010"); }, InvalidDate},
        {"not a date", [](Invoice& i) { i.setDueDate("soon"); }, InvalidDate},
        {"quantity", [](Invoice& i) { i.setLineCount(1); i.config("Items[0].Quantity=2.46"); }, 0},
        {"quantity with a comma", [](Invoice& i) { i.setLineCount(1); i.config("Items[0].Quantity=2,46"); }, InvalidAmount},
        {"line beyond the count", [](Invoice& i) { i.setLineCount(1); i.config("Items[1].Quantity=1"); }, InternalError},
        {"price before the count", [](Invoice& i) { i.setLinePrice(0, 100); }, InternalError},
        {"unknown setting", [](Invoice& i) { i.config("Items[0].Colour=red"); }, InternalError},
    };
    for (const Case& c : cases) {
        // A new invoice each time, so no line count or date from an earlier case carries over.
        Invoice i;
        i.reset();
        EXPECT_EQ(statusOf([&] { c.set(i); }), c.number) << c.what;
    }
    // An address whose values were not escaped cannot be read as tagged parts.
    Customer customer;
    // The first address has a bare ampersand; the second has a tag that is not an address part.
    EXPECT_EQ(statusOf([&] { customer.setBillingAddress("<Addr1>Smith & Sons</Addr1>"); }), InternalError);
    EXPECT_EQ(statusOf([&] { customer.setBillingAddress("<Addr1>A</Addr1><Fleet>9</Fleet>"); }), InternalError);
    // Nothing to send to.
    EXPECT_EQ(statusOf([&] { customer.getByName("Anyone"); }), SystemNotAvailable);
}

// readDecimal scales text to an integer with the given number of places. It refuses more places
// than that, a comma, empty text and exponent form. decimalText drops trailing zeros and adds a
// leading zero, so -12.50 is written as -12.5 and .5 as 0.5. amountText always writes two places,
// so -5 cents becomes -0.05.
TEST(QbXml, DecimalsAsQbXmlWritesThem)
{
    struct Case {
        const char* text;
        int places;
        bool ok;
        qint64 scaled;
        const char* written;
    };
    const Case cases[] = {
        {"2", 2, true, 200, "2"},        {"1.5", 2, true, 150, "1.5"},   {"2.46", 2, true, 246, "2.46"},
        {"-12.50", 2, true, -1250, "-12.5"}, {".5", 2, true, 50, "0.5"}, {"2.456", 2, false, 0, ""},
        {"1,5", 2, false, 0, ""},        {"", 2, false, 0, ""},          {"1e3", 2, false, 0, ""},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a refused case cannot pass on a value left from the previous
        // one.
        qint64 scaled = 0;
        EXPECT_EQ(readDecimal(c.text, c.places, scaled), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(scaled, c.scaled) << c.text;
        EXPECT_EQ(decimalText(scaled, c.places).toStdString(), std::string(c.written)) << c.text;
    }
    EXPECT_EQ(amountText(-5), "-0.05");
    EXPECT_EQ(amountText(101250), "1012.50");
}

TEST(QbXml, AnswersAreReadWithinBounds)
{
    // Builds an InvoiceAddRs answer with the status text and extra content set inside InvoiceRet,
    // so each case changes a single thing.
    const auto answer = [](const QString& status, const QString& inner) {
        return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><InvoiceAddRs statusCode=\"%1\" "
                              "statusMessage=\"Status OK\"><InvoiceRet><TxnID>1F3-1712253311</TxnID>%2</InvoiceRet>"
                              "</InvoiceAddRs></QBXMLMsgsRs></QBXML>")
            .arg(status, inner);
    };
    // depth <a> elements inside one another, with the innermost one empty.
    const auto nested = [](int depth) { return QString("<a>").repeated(depth) + QString("</a>").repeated(depth); };
    struct Case {
        const char* what;
        QString xml;
        int number;           // 0: read
        // Expected set whenever the answer itself could not be read, and clear for a readable
        // refusal such as 3100.
        bool outcomeUnknown;
    };
    // The status must be bare digits; blanks, a sign or an empty value are refused rather than
    // read as 0. Once the answer's own enclosing elements are counted, the allowed nesting keeps a
    // margin under kMaxDepth. "cut short" keeps only the first 120 characters, so the document is
    // never closed.
    const Case cases[] = {
        {"plain", answer("0", ""), 0, false},
        {"nested as deep as allowed", answer("0", nested(kMaxDepth - 5)), 0, false},
        {"nested 30,000 deep", answer("0", nested(30000)), InternalError, true},
        {"status with blanks", answer(" 0 ", ""), InternalError, true},
        {"status with a plus", answer("+0", ""), InternalError, true},
        {"status with a minus", answer("-0", ""), InternalError, true},
        {"no status", answer("", ""), InternalError, true},
        {"a refusal", answer("3100", ""), 3100, false},
        {"an HTML page", "<html><body>Bad Gateway<br></body></html>", InternalError, true},
        {"cut short", answer("0", "").left(120), InternalError, true},
    };
    for (const Case& c : cases) {
        try {
            // A case that reads without throwing must be one that expects 0. Every case that
            // throws checks both the number and whether the outcome is unknown.
            responseElement(c.xml, "InvoiceAddRs");
            EXPECT_EQ(c.number, 0) << c.what;
        } catch (const QbError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            EXPECT_EQ(e.outcomeUnknown(), c.outcomeUnknown) << c.what;
        }
    }

    struct Id {
        QString id;
        bool plausible;
    };
    // "7" shows that a single part is enough. An empty ID, a run of 37 characters, a blank, a
    // leading or doubled hyphen and markup are all refused.
    for (const Id& c : {Id{"1F3-1712253311", true}, Id{"80000004-1712253090", true}, Id{"7", true}, Id{"", false},
                        Id{QString(37, u'A'), false}, Id{"1F3 1712253311", false}, Id{"-1F3", false},
                        Id{"1F3--17", false}, Id{"1F3-<x>", false}})
        EXPECT_EQ(isPlausibleId(c.id), c.plausible) << c.id.toStdString();
}
