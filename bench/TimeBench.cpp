// How fast the time navigator is on a firm of 50 people with two years of recorded time: the
// list of a whole year of everyone's time entries and client-contact hours, one employee's
// year, and opening the window, each beside the bare SQL of its query read natively.
//
//   bench_time                       a generated SQLite database in a temporary folder
//   bench_time --db "Driver=...;..." that database (the time rows are added when it has none)
//   bench_time --small               10 people, for a quick look
//   bench_time --only TEXT, --runs N  as bench_workspace
// Each operation is timed up to the paint that shows it.
#include "Harness.h"

#include "core/modMain.h"
#include "db/Record.h"
#include "staff/frmEmployeeTimeNavigator.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlQuery>
#include <cstdio>

namespace {

const int kYear = 2025;

struct Firm {
    qint64 adminID = 0;
    QList<qint64> people;
};

// Every working day of two years, each person books a day's work (a vacation day now and
// then) and makes three client contacts of 30 to 120 minutes with some travel.
Firm generate(db::Database& d, int people)
{
    Firm firm;
    const QVariant adminType = d.scalar("SELECT ID FROM EmployeeType WHERE Name = 'Admin'");
    firm.adminID = d.scalar("SELECT ID FROM Employee WHERE Username = 'timebench'").toLongLong();
    if (firm.adminID > 0) {
        QSqlQuery q = d.query("SELECT ID FROM Employee WHERE Username LIKE 'tb%' ORDER BY ID");
        while (q.next())
            firm.people << q.value(0).toLongLong();
        return firm;
    }
    std::printf("  generating %d people with two years of time...\n", people);
    std::fflush(stdout);
    db::Transaction tx(d, db::Access::LongChange);
    firm.adminID = d.insert("INSERT INTO Employee (LastName, FirstName, Username, UserTypeID, Inactive) "
                            "VALUES ('Bench', 'Admin', 'timebench', ?, 0) RETURNING ID",
                            {adminType});
    static const char* const kLast[] = {"Avery", "Baker", "Carter", "Dalton", "Ellis", "Foster", "Garcia", "Hughes",
                                        "Irwin", "Jensen"};
    for (int p = 0; p < people; ++p)
        firm.people << d.insert("INSERT INTO Employee (LastName, FirstName, Username, Inactive) VALUES (?, ?, ?, 0) "
                                "RETURNING ID",
                                {QString(kLast[p % 10]), QStringLiteral("Person%1").arg(p), QStringLiteral("tb%1").arg(p)});
    const qint64 work = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Work') RETURNING ID");
    const qint64 vacation = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Vacation') RETURNING ID");
    QList<qint64> contracts;
    for (int c = 0; c < 100; ++c) {
        const qint64 client = db::insertRecord(d, "Customer", {{"Name", QStringLiteral("Carrier %1 Trucking").arg(c)}});
        for (int k = 0; k < 3; ++k)
            contracts << db::insertRecord(d, "ServiceContract", {{"CustomerID", client}, {"Status", QString("Active")}});
    }
    QList<QVariantList> entries, contacts;
    int n = 0;
    for (QDate day(kYear - 1, 1, 1); day.year() <= kYear; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        // Recorded that evening and saved once more later, as the editors write them.
        const QDateTime entered(day, QTime(17, 0));
        for (int p = 0; p < firm.people.size(); ++p, ++n) {
            const bool off = n % 23 == 0;
            entries << QVariantList{firm.people[p], day, off ? 8.0 : 7.5, off ? vacation : work,
                                    off ? QString("Vacation day")
                                        : QString("Driver qualification files and hours-of-service audit, day's work"),
                                    QString("tb"), entered, QString("tb"), entered.addSecs(n)};
            for (int k = 0; k < 3; ++k) {
                const QDateTime start(day, QTime(8 + 3 * k, (n * 7 + k * 13) % 60));
                contacts << QVariantList{firm.people[p], contracts[(n * 3 + k) % contracts.size()], start,
                                         start.addSecs(60 * (30 + (n + k) % 91)), 0.25 * ((n + k) % 5),
                                         QString("Onsite visit: logs and files"), QString("tb"), entered,
                                         QString("tb"), entered.addSecs(n * 3 + k)};
            }
        }
    }
    d.execBatch("INSERT INTO EmployeeTime (EmployeeID, TranDate, Hours, TypeID, Description, EnteredBy, EnteredDate, "
                "EditedBy, EditedDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                entries);
    d.execBatch("INSERT INTO CustomerContact (EmployeeID, ContractID, StartTime, EndTime, TravelTime, "
                "ShortDescription, EnteredBy, EnteredDate, EditedBy, EditedDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                contacts);
    tx.commit();
    return firm;
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    setup.withFirm = false;
    if (!setup.start(app.arguments(), "bench_time"))
        return setup.exitCode();
    db::Database& database = setup.database;
    // The firm's own size is not used: --small means 10 people instead of 50.
    const int people = setup.size.clients < bench::FirmSize{}.clients ? 10 : 50;
    const Firm firm = generate(database, people);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");

    // A time manager (an Admin passes every check) sees everyone's time.
    modMain::SetUser(firm.adminID, "timebench", "Admin");
    bench::Session s(setup, "Time navigator");
    std::unique_ptr<frmEmployeeTimeNavigator> form;
    s.measure(
        "open the window (today's time)", {},
        [&] {
            form = std::make_unique<frmEmployeeTimeNavigator>();
            bench::show(form.get());
        },
        [&] {
            form.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        bench::Session::Opening);
    if (!form) {
        form = std::make_unique<frmEmployeeTimeNavigator>();
        bench::show(form.get());
    }

    auto* grid = form->findChild<ferrow::FlexGrid*>("vsfgTime");
    auto* employee = form->findChild<QComboBox*>("cmbEmployee");
    form->findChild<QDateEdit*>("dtStart")->setDate(QDate(kYear, 1, 1));
    form->findChild<QDateEdit*>("dtEnd")->setDate(QDate(kYear, 12, 31));
    // One employee's year is about a thousand rows, a small list: beyond reading it, its time
    // is a frame's work (the grid's column sizing measures a fixed sample of rows whatever the
    // list's length, and one screen is painted).
    struct Case {
        const char* operation;
        int employeeIndex;   // -1: everyone
    } cases[] = {{"a year of everyone's time and contacts", -1}, {"a year of one employee", 0}};
    for (const Case& c : cases) {
        employee->setCurrentIndex(c.employeeIndex);
        bench::paint();
        s.measure(
            QString::fromLatin1(c.operation), [&] { return grid->rows() - 1; },
            [&] {
                form->RefreshGrid();
                bench::paint();
            });
    }
    form.reset();
    modMain::SetUser(0, "", "");
    return s.print();
}
