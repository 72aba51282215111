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
    int firstContractYear = 2009;     // contracts begin in the twelve months of this year
};

struct Firm {
    qint64 adminID = 0;
    qint64 managerID = 0;      // manages every contract
    qint64 specialistID = 0;   // serves every second contract
    qint64 bigContractID = 0;
    int contracts = 0;         // 0: no firm to run on
    int scale = 1;
};

// Which operations a benchmark times, how often, and on how large a firm:
// "[--only TEXT] [--runs N] [--scale N]".
struct RunOptions {
    QString only;   // only the operations whose name holds it
    int runs = 9;   // the median of so many runs (at least 5)
    int scale = 1;  // the generated firm and as many copies of it in all
};

// Reads a benchmark's arguments, "[--db CONNECTION] [--small]": the connection (empty without
// --db) and the size (a small firm for a quick look with --small); with options, also
// "[--only TEXT] [--runs N] [--scale N]". False after printing the usage of `program` when
// they are anything else.
bool readArguments(const QStringList& args, const char* program, QString& connection, FirmSize& size,
                   RunOptions* options = nullptr);

// Fills an empty database (schema already created); reuses one that holds a firm already.
// With a scale of N the firm's clients, contracts and every record under them are there N
// times (the copies under new IDs, managed and served by the same staff), so a benchmark shows
// how an operation grows with the firm; a database that holds the firm at another scale is
// refused (contracts 0, after saying so).
Firm generateFirm(db::Database& database, const FirmSize& size, bool verbose, int scale = 1);

} // namespace bench
