#pragma once
// A small firm for the calendar windows: one user who manages one contract of "Acme" and one
// contract without a client row, fake record editors and a fake contract workspace that
// record what they were asked to show.
#include "core/CoreFixture.h"
#include "core/Interfaces.h"
#include "data/Calendar.h"
#include "db/Record.h"

#include <QWidget>
#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& t, std::ostream* os) { *os << t.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace calendar_tests {

using core_tests::flushDeletes;

// Stands in for a record editor or the contract workspace, by class name.
class FakeWindow : public QWidget, public core::RecordEditor, public core::ContractWorkspace {
public:
    explicit FakeWindow(const QString& className) { setObjectName(className); }
    void SetContractID(qint64) override {}
    void LoadRecord(qint64 id) override { loaded = id; }
    data::RecordKind recordKind() const override { return data::RecordKind::Vehicle; }
    void LoadContractByID(qint64 id) override { loaded = id; }
    qint64 loaded = 0;
};

inline const QStringList kFakeWindows = {"frmCustomerContactEntry", "frmDriverEntry", "frmIssueEntry",
                                         "frmRegDocEntry", "frmVehicleEntry", "frmContractEntry"};

class CalendarTest : public core_tests::CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        me = addEmployee(7, "anna", "x", 0, "User", "Anna", "Berg");
        modMain::SetUser(me, "anna", "User");
        acme = db::insertRecord(d(), "Customer", {{"Name", QString("Acme")}});
        mine = db::insertRecord(d(), "ServiceContract", {{"CustomerID", acme}, {"ContractManagerID", me}});
        orphan = db::insertRecord(d(), "ServiceContract", {{"CustomerID", 9999}, {"ContractManagerID", me}});
        for (const QString& name : kFakeWindows)
            forms::registerForm(name, [name] { return new FakeWindow(name); });
    }
    void TearDown() override
    {
        for (const QString& name : kFakeWindows)
            forms::unregisterForm(name);
        CoreTest::TearDown();
    }

    void saveFilter(const QList<qint64>& contracts, const QList<qint64>& kinds)
    {
        data::calendar::saveFilter(d(), me, {contracts, kinds, {}});
    }
    qint64 addEvent(const QDateTime& start, const QDateTime& end, const QString& text)
    {
        return db::insertRecord(d(), "CalendarEvents",
                                {{"EventDateStart", start}, {"EventDateEnd", end}, {"Description", text}});
    }
    FakeWindow* fake(const QString& className) { return dynamic_cast<FakeWindow*>(forms::findByClass(className.toLatin1())); }

    qint64 me = 0, acme = 0, mine = 0, orphan = 0;
};

} // namespace calendar_tests
