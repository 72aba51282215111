// The Web Connector's protocol as the service answers it over HTTPS: each method in each state
// of a ticket, with a scripted request source that records what its jobs are told; and input
// that does not fit, at the HTTP and SOAP level.
#include "QbwcFixture.h"

#include <QRegularExpression>

using namespace qbwc_test;

namespace {

// Hands out its requests in order and records what each job is told.
class ScriptedSource : public RequestSource {
public:
    // Read by hasWork whatever the company file; the "nothing to do" case sets it false, and
    // authenticate is then expected to answer "none".
    bool work = true;
    // The job hands these out in order; the test always sets the same two, so a whole update takes
    // two requests.
    QStringList requests;
    // Shared by every job this source opens, and compared as a whole with the case's expected
    // events once all its steps are done.
    QStringList events;

    bool hasWork(const QString&) override { return work; }
    std::unique_ptr<Job> open(const QString&) override;
};

// Keeps a reference to its source, so the source must outlive each job it opens; requests and
// events live on the source, not the job.
class ScriptedJob : public Job {
public:
    explicit ScriptedJob(ScriptedSource& s) : s_(s) {}
    // A job with no requests refuses to begin.
    bool begin() override { return !s_.requests.isEmpty(); }
    // Counts up through the source's requests and returns an empty string once they run out: with
    // two requests the third call gets "".
    QString nextRequest() override { return next_ < s_.requests.size() ? s_.requests[next_++] : QString(); }
    // Accepts every answer, recording it and counting it toward percentDone.
    bool takeResponse(const QString&) override
    {
        s_.events << "response";
        ++answered_;
        return true;
    }
    void takeFailure(const QString&) override { s_.events << "failure"; }
    // Integer percent of requests answered: with two requests, one answer gives 1 * 100 / 2 = 50
    // and two give 100, the values the whole update expects from receiveResponseXML.
    int percentDone() override { return answered_ * 100 / int(s_.requests.size()); }
    void connectionError(const QString&) override { s_.events << "connection error"; }
    QString lastError() const override { return "nothing more"; }
    // Records "closed" only the first time, so a second closeConnection or an end after a takeover
    // adds nothing to the events.
    void close(const QString&) override
    {
        if (!closed_)
            s_.events << "closed";
        closed_ = true;
    }

private:
    ScriptedSource& s_;
    int next_ = 0, answered_ = 0;
    bool closed_ = false;
};

// Each call makes a fresh job that shares this source's lists, so a job opened after a takeover
// appends to the same events.
std::unique_ptr<Job> ScriptedSource::open(const QString&)
{
    return std::make_unique<ScriptedJob>(*this);
}

// The step compares the whole sendRequestXML answer with this text, so the ampersand and angle
// brackets in FullName must come back from the service exactly as built here.
const QString kRequest1 = ferrow::qb::request([](QXmlStreamWriter& w) {
    w.writeStartElement("CustomerQueryRq");
    ferrow::qb::textElement(w, "FullName", "Harbor & <Line>");
    w.writeEndElement();
});
const QString kRequest2 = ferrow::qb::request([](QXmlStreamWriter& w) { w.writeEmptyElement("InvoiceQueryRq"); });
// The answer the cases pass to receiveResponseXML; its status is OK, so the job counts it as
// answered.
const QString kAnswer = ferrow::qb::response([](QXmlStreamWriter& w) {
    ferrow::qb::startResponse(w, "CustomerQueryRs", "1", 0, "Status OK");
    w.writeEndElement();
});

// One call and what it must answer: its values joined by "|"; "~text" for an answer holding
// text; "ticket:STATUS" for authenticate's ticket and status (the ticket is kept as $T, the
// first one of the case as $T1).
struct Step {
    const char* method;
    QList<QPair<QString, QString>> params;
    // Anything without a "ticket:" or "~" prefix must equal the values joined by "|", so ""
    // expects an empty answer.
    QString expect;
};

// `work` is copied into the source before the steps run; `events` is what the source must have
// recorded by the end.
struct ProtocolCase {
    const char* name;
    bool work;
    QList<Step> steps;
    QStringList events;
};

QPair<QString, QString> p(const char* name, const QString& value) { return {name, value}; }

} // namespace

TEST(Protocol, EachMethodInEachStateOfATicket)
{
    // Has the ticket's form, 32 lowercase hex digits, but was never handed out, so each method
    // meets a ticket it does not know.
    const QString bogus = "0123456789abcdef0123456789abcdef";
    const QList<ProtocolCase> cases = {
        {"versions", true,
         {{"serverVersion", {}, "~Ferrow"}, {"clientVersion", {p("strVersion", "2.3.0.215")}, ""}},
         {}},
        {"wrong password", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", "wrong")}, "ticket:nvu"},
          {"sendRequestXML", {p("ticket", "$T")}, ""}},
         {}},
        {"wrong user name", true,
         {{"authenticate", {p("strUserName", "Books"), p("strPassword", kPassword)}, "ticket:nvu"},
          {"sendRequestXML", {p("ticket", "$T")}, ""}},
         {}},
        {"nothing to do", false,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:none"},
          {"sendRequestXML", {p("ticket", "$T")}, ""},
          {"getLastError", {p("ticket", "$T")}, "~unknown"}},
         {}},
        {"a whole update", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T"), p("qbXMLMajorVers", "13")}, kRequest1},
          {"receiveResponseXML", {p("ticket", "$T"), p("response", kAnswer)}, "50"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest2},
          {"receiveResponseXML", {p("ticket", "$T"), p("response", kAnswer)}, "100"},
          {"closeConnection", {p("ticket", "$T")}, "OK"},
          {"closeConnection", {p("ticket", "$T")}, "~already ended"}},
         {"response", "response", "closed"}},
        {"an answer to a request never sent", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"receiveResponseXML", {p("ticket", "$T"), p("response", kAnswer)}, "-1"},
          {"getLastError", {p("ticket", "$T")}, "~did not send"}},
         {}},
        {"QuickBooks could not carry out the request", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1},
          {"receiveResponseXML",
           {p("ticket", "$T"), p("hresult", "0x80040400"), p("message", "QuickBooks found an error when parsing")},
           "-1"},
          {"getLastError", {p("ticket", "$T")}, "~found an error when parsing (0x80040400)"}},
         {"failure"}},
        {"an answer that is no qbXML", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1},
          {"receiveResponseXML", {p("ticket", "$T"), p("response", "<QBXML><QBXMLMsgsRs>")}, "-1"},
          {"getLastError", {p("ticket", "$T")}, "~could not be read"}},
         {"failure"}},
        {"an answer nested 30,000 deep", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1},
          {"receiveResponseXML",
           {p("ticket", "$T"),
            p("response", "<QBXML><QBXMLMsgsRs>" + QString("<a>").repeated(30000) + QString("</a>").repeated(30000) +
                              "</QBXMLMsgsRs></QBXML>")},
           "-1"},
          {"getLastError", {p("ticket", "$T")}, "~nested deeper than 64"}},
         {"failure"}},
        {"QuickBooks cannot be reached", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"connectionError", {p("ticket", "$T"), p("hresult", "0x80040408"), p("message", "Could not start QuickBooks.")},
           "done"},
          {"getLastError", {p("ticket", "$T")}, "~could not be reached: Could not start QuickBooks. (0x80040408)"},
          {"closeConnection", {p("ticket", "$T")}, "OK"}},
         {"connection error", "closed"}},
        {"a second request before the answer", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1},
          {"sendRequestXML", {p("ticket", "$T")}, ""},
          {"getLastError", {p("ticket", "$T")}, "~before answering"}},
         {"closed"}},
        {"an unknown ticket", true,
         {{"sendRequestXML", {p("ticket", bogus)}, ""},
          {"receiveResponseXML", {p("ticket", bogus), p("response", kAnswer)}, "-1"},
          {"connectionError", {p("ticket", bogus)}, "done"},
          {"getLastError", {p("ticket", bogus)}, "~unknown"},
          {"closeConnection", {p("ticket", bogus)}, "~already ended"}},
         {}},
        {"a newer session waits while a request is on its way to QuickBooks", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1},
          {"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:busy"},
          {"receiveResponseXML", {p("ticket", "$T1"), p("response", kAnswer)}, "50"},
          {"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T1")}, ""}},
         {"response", "closed"}},
        {"a newer session takes over", true,
         {{"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"authenticate", {p("strUserName", kUser), p("strPassword", kPassword)}, "ticket:"},
          {"sendRequestXML", {p("ticket", "$T1")}, ""},
          {"getLastError", {p("ticket", "$T1")}, "~unknown"},
          {"sendRequestXML", {p("ticket", "$T")}, kRequest1}},
         {"closed"}},
    };
    // Each ticket authenticate hands out must match this in full: exactly 32 lowercase hex digits.
    const QRegularExpression ticketForm("^[0-9a-f]{32}$");
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source and harness for each case, so no ticket, session or event carries over from
        // the case before.
        ScriptedSource source;
        source.work = c.work;
        source.requests = {kRequest1, kRequest2};
        Harness h(source);
        // Tickets in the order authenticate handed them out: "$T" is the last, "$T1" the first.
        QStringList tickets;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.method);
            QList<QPair<QString, QString>> params = s.params;
            // Replaces placeholders just before the call: after two logins "$T" becomes the second
            // ticket and "$T1" the first. Before any login, value() of an empty list gives an
            // empty string.
            for (auto& param : params)
                if (param.second == "$T" || param.second == "$T1")
                    param.second = param.second == "$T" ? tickets.value(tickets.size() - 1) : tickets.value(0);
            const QStringList values = soapCall(h.url(), s.method, params);
            // The status after "ticket:" is compared exactly, so "ticket:" alone expects an empty
            // status, the answer of a login that has work.
            if (s.expect.startsWith("ticket:")) {
                // An ASSERT leaves the whole test, not just this case, so later cases are not run
                // once it fails.
                ASSERT_EQ(values.size(), 2) << values.join("|").toStdString();
                EXPECT_TRUE(ticketForm.match(values[0]).hasMatch()) << values[0].toStdString();
                // Each login must get a ticket not handed out before in this case.
                EXPECT_FALSE(tickets.contains(values[0]));
                EXPECT_EQ(values[1], s.expect.mid(7));
                tickets << values[0];
            } else if (s.expect.startsWith("~")) {
                // "~" cases only need the text somewhere in the joined values, such as the last
                // error's message.
                EXPECT_TRUE(values.join("|").contains(s.expect.mid(1))) << values.join("|").toStdString();
            } else {
                EXPECT_EQ(values.join("|"), s.expect);
            }
        }
        // Checked only after every step, so the order of responses, failures and closes across the
        // whole case counts.
        EXPECT_EQ(source.events, c.events);
    }
}

TEST(Protocol, InputThatDoesNotFitGetsAClearAnswerAndTheServiceGoesOn)
{
    ScriptedSource source;
    HttpLimits limits;
    // Short limits so the two "time limit" cases get their 408 in a fraction of a second instead
    // of waiting out the defaults.
    limits.headerTimeoutMs = 300;
    limits.bodyTimeoutMs = 300;
    Harness h(source, limits);
    const QByteArray head = "POST /qbwc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n";
    // Adds a Content-Length that fits the body, so the cases below test the body itself, not its
    // framing.
    auto post = [&](const QByteArray& body) {
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // A SOAP 1.2 envelope namespace; the service is expected to refuse it with a VersionMismatch
    // fault.
    const QByteArray envelope12 =
        "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body><serverVersion "
        "xmlns=\"http://developer.intuit.com/\"/></Body></Envelope>";
    // Entity definitions inside a document type declaration; the answer must name the declaration,
    // not the user name the entities would expand to.
    const QByteArray entities =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><authenticate "
        "xmlns=\"http://developer.intuit.com/\"><strUserName>&b;</strUserName></authenticate></s:Body></s:Envelope>";
    // Headers only, declaring a 10 MiB body and asking to continue; no body follows, and the
    // answer expected is 413.
    const QByteArray tooLarge = head + "Content-Length: 10485760\r\nExpect: 100-continue\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
        const char* says;
    };
    const QList<Case> cases = {
        {"no XML", post("hello"), 500, "could not be read"},
        {"SOAP 1.2", post(envelope12), 500, "VersionMismatch"},
        {"a document type declaration", post(entities), 500, "document type declaration"},
        {"an unknown method", post(soap::call("getInteractiveURL", {})), 500, "no method getInteractiveURL"},
        {"text where a parameter's text belongs",
         post(QByteArray(soap::call("getLastError", {{"ticket", "x"}})).replace("x</ticket>", "<b>x</b></ticket>")),
         500, "text only"},
        {"a 10 MB body", tooLarge, 413, "larger than the service accepts"},
        {"no length", head + "\r\n", 411, "Content-Length"},
        {"two lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nx", 400, "two different lengths"},
        {"a request line that is none", "GARBAGE\r\n\r\n", 400, "request line"},
        {"headers that never end", head + "X-Slow: 1", 408, "time limit"},
        {"a body that never comes", head + "Content-Length: 100\r\n\r\n<soap", 408, "time limit"},
        {"the support page", "GET /support HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "Web Connector service"},
        {"a SOAP action naming another method",
         head + "SOAPAction: \"http://developer.intuit.com/closeConnection\"\r\n" +
             post(soap::call("serverVersion", {})).mid(head.size()),
         500, "does not name the method the message calls (serverVersion)"},
        {"the SOAP action of the method", head + "SOAPAction: \"http://developer.intuit.com/serverVersion\"\r\n" +
                                              post(soap::call("serverVersion", {})).mid(head.size()),
         200, "Ferrow"},
    };
    // Each case goes over its own new connection and sends the raw bytes unchanged, so malformed
    // request lines and headers reach the service as written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpClient::Reply reply = whileServing([&] {
            HttpClient client(h.url(), throwawayCertificate().trusted, 10000);
            return client.exchange(c.raw);
        });
        EXPECT_EQ(reply.status, c.status) << reply.error.toStdString();
        EXPECT_TRUE(reply.body.contains(c.says)) << reply.body.toStdString();
        // Every refusal, whatever its HTTP status, must still come as a SOAP fault.
        if (c.status != 200)
            EXPECT_TRUE(reply.body.contains("Fault")) << reply.body.toStdString();
    }

    // A whole 10 MB body is refused as soon as its length is read; whatever the client sees of
    // that, the service answers the next call and nothing reached the source.
    whileServing([&] {
        // Unlike the case above, this sends the whole 10 MiB body; its status is ignored, as the
        // connection may be closed while the body is still being written.
        HttpClient client(h.url(), throwawayCertificate().trusted, 10000);
        return client.exchange(post(QByteArray(10 * 1024 * 1024, 'x'))).status;
    });
    // The service still answers an ordinary call after all the input above.
    EXPECT_TRUE(soapCall(h.url(), "serverVersion", {}).value(0).startsWith("Ferrow"));
    // None of the inputs got as far as opening a job, so no job recorded any event.
    EXPECT_TRUE(source.events.isEmpty());
    // No input above led to a session the service still holds.
    EXPECT_EQ(h.service().sessionCount(), 0);
}
