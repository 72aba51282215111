// A libFuzzer target for the RTF reader (clang only; not part of the test programs). In a build
// folder configured with
//   -DCMAKE_CXX_COMPILER=clang++ -DFERROW_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
// build the target fuzz_rtf and run it with a corpus folder and the fixtures as seeds:
//   ASAN_OPTIONS=detect_leaks=0 tests/fuzz_rtf -max_total_time=600 -max_len=20000 CORPUS tests/fixtures/rtf
// (detect_leaks=0: the font configuration library keeps its caches until the process ends.)
//
// Besides crashes it stops on a document whose text changes through our own write and read.
#include "richtext/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument doc;
    ferrow::rtf::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &doc);
    doc.documentLayout()->documentSize();
    QTextDocument again;
    ferrow::rtf::read(ferrow::rtf::write(&doc), &again);
    if (again.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}
