#pragma once
// A generated database of a large firm for the benchmarks: thousands of clients and
// contracts, each with its records, and one very large contract.
#include "db/Database.h"

#include <QStringList>

namespace bench {

struct FirmSize {
    int clients = 2000;
    int contracts = 5000;             // every one of them managed by the manager below
    int recordsPerContract = 10;      // vehicles, drivers, issues, ... of each ordinary contract
    int bigContractVehicles = 20000;
    int bigContractDrivers = 20000;
    int bigContractIssues = 5000;
};

struct Firm {
    qint64 adminID = 0;
    qint64 managerID = 0;      // manages every contract
    qint64 specialistID = 0;   // serves every second contract
    qint64 bigContractID = 0;
    int contracts = 0;
};

// Which operations a benchmark times, and how often: "[--only TEXT] [--runs N]".
struct RunOptions {
    QString only;   // only the operations whose name holds it
    int runs = 9;   // the median of so many runs (at least 5)
};

// Reads a benchmark's arguments, "[--db CONNECTION] [--small]": the connection (empty without
// --db) and the size (a small firm for a quick look with --small); with options, also
// "[--only TEXT] [--runs N]". False after printing the usage of `program` when they are
// anything else.
bool readArguments(const QStringList& args, const char* program, QString& connection, FirmSize& size,
                   RunOptions* options = nullptr);

// Fills an empty database (schema already created); reuses one that holds a firm already.
Firm generateFirm(db::Database& database, const FirmSize& size, bool verbose);

} // namespace bench
