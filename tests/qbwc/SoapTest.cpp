// The SOAP messages read the quick way give what Qt's XML reader gives: the same call or answer
// for every plain message, the same fault for every other; what is written reads back as it
// was given; and a qbXML answer is judged alike either way.
#include "QbwcFixture.h"

using namespace qbwc_test;

namespace {

// A qbXML answer whose Memo already holds escaped ampersand, angle brackets and quotes, so writing
// it as a SOAP parameter escapes it a second time; the call test expects it back character for
// character, and the qbXML test cuts and trims it.
const QString kQbxml = QStringLiteral(
    "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><InvoiceAddRs requestID=\"1\" statusCode=\"0\" "
    "statusSeverity=\"Info\" statusMessage=\"Status OK\"><InvoiceRet><TxnID>12-34</TxnID><Memo>Smith &amp; "
    "Sons &lt;east&gt; \"quoted\"</Memo></InvoiceRet></InvoiceAddRs></QBXMLMsgsRs></QBXML>");

// The SOAP 1.1 envelope opened with the prefix s; it is kept apart from the body so that cases can
// build envelopes with no body or with extra attributes.
const QByteArray kEnvelope = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">";
const QByteArray kBody = "<s:Body>";
// Closes both the Body and the Envelope, so it fits only after kBody.
const QByteArray kEnd = "</s:Body></s:Envelope>";

// Puts the given bytes verbatim between the envelope and body tags, with no checks, so a malformed
// body stays malformed for the readers.
QByteArray wrapped(const QByteArray& inBody)
{
    return kEnvelope + kBody + inBody + kEnd;
}

// Turns either outcome of reading a call into one string, so that EXPECT_EQ can compare the two
// readers and print the difference.
std::string shown(const std::variant<soap::Call, soap::Fault>& read)
{
    // Faults are compared by code and text, so both readers must give the same wording as well as
    // the same kind of failure.
    if (const soap::Fault* f = std::get_if<soap::Fault>(&read))
        return ("fault " + f->code + ": " + f->text).toStdString();
    const soap::Call& c = std::get<soap::Call>(read);
    QStringList params;
    // Parameters are sorted as whole "key=[value]" strings so that the result does not depend on
    // the order in which the container yields its entries.
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        params << it.key() + "=[" + it.value() + "]";
    params.sort();
    return (c.method + "(" + params.join(", ") + ")").toStdString();
}

// The answer form joins the values with bars, so an empty value shows as nothing between them:
// {"abc", "", "none"} becomes "[abc||none]".
std::string shown(const std::variant<QStringList, soap::Fault>& read)
{
    if (const soap::Fault* f = std::get_if<soap::Fault>(&read))
        return ("fault " + f->code + ": " + f->text).toStdString();
    return ("[" + std::get<QStringList>(read).join("|") + "]").toStdString();
}

} // namespace

TEST(Soap, ACallReadsAsQtsReaderReadsIt)
{
    // A call built as the Web Connector sends it, with the qbXML as the response parameter, so the
    // qbXML's own markup arrives as escaped text.
    const QByteArray qbxmlCall = soap::call("receiveResponseXML", {{"ticket", "0123abcd"},
                                                                  {"response", kQbxml},
                                                                  {"hresult", ""},
                                                                  {"message", ""}});
    // A minimal method body that many cases reuse while they vary only what surrounds it.
    const QByteArray plainParams = "<receiveResponseXML xmlns=\"http://developer.intuit.com/\"><ticket>t1</ticket>"
                                   "<response>a</response></receiveResponseXML>";
    struct Case {
        const char* name;
        QByteArray body;
    };
    // The first group is expected to be read by the quick path and the rest to be left to Qt's
    // reader, but the loop checks only that both give the same result.
    const QList<Case> cases = {
        // Plain messages, read the quick way.
        {"as the Web Connector writes a call", qbxmlCall},
        {"every character a call may hold",
         soap::call("authenticate", {{"strUserName", QString::fromUtf8("Zoë 😀 \t<&>\"'")}, {"strPassword", "a\r\nb\rc"}})},
        {"an empty call", soap::call("serverVersion", {})},
        {"another prefix, a header, comments and white space",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<!-- hi -->\r\n"
         "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:x=\"urn:x\">\n"
         "  <e:Header><x:Trace x:id=\"1\">a<b/>c</x:Trace></e:Header>\n  <e:Body>\n"
         "    <i:getLastError xmlns:i=\"http://developer.intuit.com/\">\n"
         "      <i:ticket >t<!-- in between -->1</i:ticket>\n    </i:getLastError>\n  </e:Body>\n</e:Envelope>\n"
         "<!-- after -->"},
        {"character references", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>&#60;&#x3C;"
                                          "&#x1F600;&#13;&#9;&apos;&quot;</ticket></getLastError>")},
        {"an empty parameter and a repeated one",
         wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket/><ticket>b</ticket><x></x>"
                 "</getLastError>")},
        {"a default namespace undone", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket "
                                               "xmlns=\"\">t</ticket></getLastError>")},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + wrapped(plainParams)},
        // Messages the quick way leaves to Qt's reader: the same call or the same fault.
        {"CDATA", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket><![CDATA[<a>]]></ticket>"
                          "</getLastError>")},
        {"a document type declaration", "<!DOCTYPE x>" + wrapped(plainParams)},
        {"processing instructions", "<?xml version=\"1.0\"?><?pi x?>" + kEnvelope + kBody +
                                        "<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>a<?pi?>b"
                                        "</ticket></getLastError><?pi <a>?>" + kEnd + "<?pi\n?>"},
        {"UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + wrapped(plainParams)},
        {"a name outside ASCII", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><tïcket>t</tïcket>"
                                         "</getLastError>")},
        {"a tab in an attribute", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" a=\"\t\">" +
                                      kBody + plainParams + kEnd},
        {"no XML", "hello"},
        {"nothing", ""},
        {"cut short", wrapped(plainParams).chopped(5)},
        {"tags that do not match", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>t</tickets>"
                                           "</getLastError>")},
        {"a prefix never declared", wrapped("<q:getLastError><ticket>t</ticket></q:getLastError>")},
        {"an unknown entity", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>&nbsp;</ticket>"
                                      "</getLastError>")},
        {"a reference to a character XML does not allow",
         wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>&#0;&#xFFFE;</ticket></getLastError>")},
        {"a reference too large", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>&#99999999999;"
                                          "</ticket></getLastError>")},
        {"a bare ampersand", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>a & b</ticket>"
                                     "</getLastError>")},
        {"a control character", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>a\x01</ticket>"
                                        "</getLastError>")},
        {"bytes that are no UTF-8", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>a\xFF\xFE"
                                            "</ticket></getLastError>")},
        {"]]> in text", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>a]]>b</ticket>"
                                "</getLastError>")},
        {"an attribute twice", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" a=\"1\" a=\"2\">" +
                                   kBody + plainParams + kEnd},
        {"an attribute without quotes",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" a=1>" + kBody + plainParams + kEnd},
        {"two roots", wrapped(plainParams) + "<again/>"},
        {"text after the root", wrapped(plainParams) + "x"},
        {"a declaration not at the start", " " + ("<?xml version=\"1.0\"?>" + wrapped(plainParams))},
        {"an upper-case declaration", "<?XML VERSION=\"1.0\"?>" + wrapped(plainParams)},
        {"a declaration after the root", wrapped(plainParams) + "<?xml version=\"1.0\"?>"},
        {"an instruction named xml", wrapped(plainParams) + "<?XmL x?>"},
        {"an instruction without its end", wrapped(plainParams) + "<?pi x"},
        {"an instruction stuck to its target", wrapped(plainParams) + "<?pi<x?>"},
        {"a comment with two dashes", "<!-- a -- b -->" + wrapped(plainParams)},
        {"SOAP 1.2", "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body>" + plainParams +
                         "</Body></Envelope>"},
        {"no body", kEnvelope + "</s:Envelope>"},
        {"an empty body", wrapped("")},
        {"a method of another namespace", wrapped("<getLastError xmlns=\"urn:other\"><ticket>t</ticket></getLastError>")},
        {"text where an element belongs", wrapped("x" + plainParams)},
        {"text between parameters", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>t</ticket>x"
                                            "</getLastError>")},
        {"an element in a parameter", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket><b>t</b>"
                                              "</ticket></getLastError>")},
        {"elements nested deep", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>t</ticket>" +
                                         QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) +
                                         "</getLastError>")},
        {"many elements", wrapped("<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>t</ticket>" +
                                  QByteArray("<a/>").repeated(1000) + "</getLastError>")},
    };
    // SCOPED_TRACE names the failing case, because all cases share one assertion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(soap::readCall(c.body)), shown(soap::readCallThoroughly(c.body)));
    }
    // What is written reads back as it was given, less what XML cannot carry.
    const soap::Call read = std::get<soap::Call>(soap::readCall(qbxmlCall));
    // Exact equality shows that escaping in soap::call and unescaping in readCall undo each other,
    // including the &amp; inside the Memo.
    EXPECT_EQ(read.param("response"), kQbxml);
    // Depends on the list order: cases[1] is the case with every character a call may hold, so
    // reordering the list changes what is checked.
    const soap::Call odd = std::get<soap::Call>(soap::readCall(cases[1].body));
    EXPECT_EQ(odd.param("strUserName"), QString::fromUtf8("Zoë 😀 \t<&>\"'"));
    // Following XML's line-end rules, CRLF and a lone CR both read back as LF, so "a\r\nb\rc"
    // returns as "a\nb\nc".
    EXPECT_EQ(odd.param("strPassword"), "a\nb\nc");
    // Control characters, U+FFFF and a lone surrogate cannot appear in XML; after writing and
    // reading, only "ab" is left of either string.
    for (const QString& unfit : {QString("a\x01\x1F") + QChar(0xFFFF) + "b", QString("a") + QChar(0xD800) + "b"})
        EXPECT_EQ(std::get<soap::Call>(soap::readCall(soap::call("getLastError", {{"ticket", unfit}}))).param("ticket"),
                  "ab");
}

TEST(Soap, AnAnswerReadsAsQtsReaderReadsIt)
{
    // method is the method whose answer the caller expects; one case gives the answer to
    // serverVersion while clientVersion is expected, so the two must differ.
    struct Case {
        const char* name;
        QByteArray body;
        const char* method;
    };
    const QList<Case> cases = {
        {"a request", soap::result("sendRequestXML", kQbxml), "sendRequestXML"},
        {"a percentage", soap::result("receiveResponseXML", QStringLiteral("50")), "receiveResponseXML"},
        {"an empty result", soap::result("sendRequestXML", QString()), "sendRequestXML"},
        {"a list", soap::result("authenticate", QStringList{"abc", "", "none"}), "authenticate"},
        {"a fault", soap::fault({"Client", "No <such> thing"}), "authenticate"},
        {"white space and comments",
         wrapped("\n <authenticateResponse xmlns=\"http://developer.intuit.com/\">\n  <authenticateResult>\n"
                 "   <string>a</string><!-- c -->\n   <string>b &amp; c</string>\n  </authenticateResult>\n"
                 " </authenticateResponse>\n"),
         "authenticate"},
        {"no result", wrapped("<serverVersionResponse xmlns=\"http://developer.intuit.com/\"/>"), "serverVersion"},
        {"the answer to another method", soap::result("serverVersion", QStringLiteral("1")), "clientVersion"},
        {"text around the result",
         wrapped("<x:serverVersionResponse xmlns:x=\"http://developer.intuit.com/\">a<x:serverVersionResult>1"
                 "</x:serverVersionResult></x:serverVersionResponse>"),
         "serverVersion"},
        {"an element in a value",
         wrapped("<authenticateResponse xmlns=\"http://developer.intuit.com/\"><authenticateResult><string><b>a</b>"
                 "</string></authenticateResult></authenticateResponse>"),
         "authenticate"},
        {"CDATA", wrapped("<serverVersionResponse xmlns=\"http://developer.intuit.com/\"><serverVersionResult>"
                          "<![CDATA[<1>]]></serverVersionResult></serverVersionResponse>"),
         "serverVersion"},
        {"cut short", soap::result("sendRequestXML", kQbxml).chopped(3), "sendRequestXML"},
    };
    // As with calls, each answer must read the same, as a list or as a fault, by the quick path
    // and by Qt's reader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(soap::readAnswer(c.body, c.method)), shown(soap::readAnswerThoroughly(c.body, c.method)));
    }
    // The qbXML result reads back as a list of one element that holds kQbxml unchanged; cases[0]
    // is the sendRequestXML case.
    EXPECT_EQ(std::get<QStringList>(soap::readAnswer(cases[0].body, "sendRequestXML")), QStringList{kQbxml});
    // cases[3] is the list case; the empty middle value must be kept, not dropped.
    EXPECT_EQ(std::get<QStringList>(soap::readAnswer(cases[3].body, "authenticate")), (QStringList{"abc", "", "none"}));
}

TEST(Soap, AQbxmlAnswerIsJudgedAlikeEitherWay)
{
    // QBXML and QBXMLMsgsRs plus 62 nested a elements make 64 levels, the most that is accepted.
    const QString deep = "<QBXML><QBXMLMsgsRs>" + QString("<a>").repeated(62) + QString("</a>").repeated(62) +
                         "</QBXMLMsgsRs></QBXML>";
    // With 63 a elements the depth is 65, one past the bound, and the problem names it.
    const QString tooDeep = "<QBXML><QBXMLMsgsRs>" + QString("<a>").repeated(63) + QString("</a>").repeated(63) +
                            "</QBXMLMsgsRs></QBXML>";
    struct Case {
        const char* name;
        QString xml;
        // Only a phrase of the message is checked, so its wording around the phrase may change.
        const char* problem;   // a part of the sentence; empty: none
    };
    const QList<Case> cases = {
        {"an answer", kQbxml, ""},
        {"an answer saying its version", "<?xml version=\"1.0\"?>\n<?qbxml version=\"13.0\"?>\n" +
                                              kQbxml.mid(kQbxml.indexOf("<QBXML>")),
         ""},
        {"64 levels", deep, ""},
        {"65 levels", tooDeep, "nested deeper than 64"},
        {"a namespace", "<QBXML xmlns=\"urn:x\"><QBXMLMsgsRs/></QBXML>", ""},
        {"a long answer", "<QBXML><QBXMLMsgsRs>" + QString("<CustomerRet><Name>a</Name></CustomerRet>").repeated(5000) +
                              "</QBXMLMsgsRs></QBXML>",
         ""},
        {"another root", "<QBXMLX><QBXMLMsgsRs/></QBXMLX>", "not a qbXML response"},
        {"no messages", "<QBXML><QBXMLMsgsRq/></QBXML>", "not a qbXML response"},
        {"messages too deep", "<QBXML><a><QBXMLMsgsRs/></a></QBXML>", "not a qbXML response"},
        {"a document type declaration", "<!DOCTYPE QBXML><QBXML><QBXMLMsgsRs/></QBXML>", "document type declaration"},
        {"cut short", kQbxml.chopped(4), "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means no problem was found.
        const QString problem = qbxmlResponseProblem(c.xml);
        // c.problem is a C string, so it is wrapped to test for emptiness.
        if (QByteArray(c.problem).isEmpty())
            EXPECT_EQ(problem, QString());
        else
            EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
    }
}

TEST(Soap, MessagesBeyondTheBoundsAreRefusedNamingThem)
{
    // Repeats each n times and replaces every # with the index, so that names are distinct: n = 3
    // with " a#=\"\"" gives a0, a1 and a2, and so never trips the duplicate-attribute fault.
    const auto many = [](int n, const QByteArray& each) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += QByteArray(each).replace("#", QByteArray::number(i));
        return out;
    };
    // Left open, so that each case can add attributes or close the tag with ">".
    const QByteArray method = "<getLastError xmlns=\"http://developer.intuit.com/\"";
    struct Case {
        const char* name;
        QByteArray body;
        const char* says;
    };
    const QList<Case> cases = {
        {"100,000 attributes", wrapped(method + many(100000, " a#=\"\"") + "/>"), "more than 64 attributes"},
        {"65 namespace declarations", wrapped(method + ">" + many(65, "<x xmlns:p#=\"urn:#\"/>") + "</getLastError>"),
         "more than 64 namespaces"},
        {"a name of 300 characters", wrapped(method + "><" + QByteArray(300, 'n') + "/></getLastError>"),
         "longer than 256 characters"},
        {"33 levels", wrapped(method + ">" + QByteArray("<a>").repeated(30) + QByteArray("</a>").repeated(30) +
                              "</getLastError>"),
         "deeper than 32 levels"},
        {"10,001 elements", wrapped(method + ">" + QByteArray("<a/>").repeated(10000) + "</getLastError>"),
         "more than 10000 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal must be a Client fault that names the bound it broke.
        const std::string call = shown(soap::readCall(c.body));
        EXPECT_NE(call.find("fault Client: The SOAP message was refused"), std::string::npos) << call;
        EXPECT_NE(call.find(c.says), std::string::npos) << call;
    }
    // QuickBooks' answers are held to the same bounds, by the service and by the engine.
    QString attributes;
    // 100,000 distinct attributes on a single element of a qbXML answer.
    for (int i = 0; i < 100000; ++i)
        attributes += QStringLiteral(" a%1=\"\"").arg(i);
    const QString answer = "<QBXML><QBXMLMsgsRs><InvoiceAddRs" + attributes + "/></QBXMLMsgsRs></QBXML>";
    // The service's check must report the attribute bound.
    EXPECT_TRUE(qbxmlResponseProblem(answer).contains("more than 64 attributes")) << qbxmlResponseProblem(answer).toStdString();
    // The engine's parser must throw QbError naming the same bound; ADD_FAILURE marks the case
    // where it returns instead.
    try {
        ferrow::qb::parse(answer);
        ADD_FAILURE() << "an answer of 100,000 attributes was read";
    } catch (const ferrow::qb::QbError& e) {
        EXPECT_TRUE(e.description().contains("more than 64 attributes")) << e.description().toStdString();
    }
}
