#pragma once
// The record editors on a fresh database: a contract to put records under, a fixed clock, the
// logged-in user, recorded message boxes, and the editors' controls reached by name.
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/Services.h"
#include "records/RecordEditorForm.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace records_test {

inline const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

class FixedClock : public ferrow::Clock {
public:
    explicit FixedClock(QDateTime* now) : now_(now) {}
    QDateTime now() const override { return *now_; }

private:
    QDateTime* now_;
};

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ferrow::setClock(std::make_unique<FixedClock>(&now));
        modMain::SetUser(1, "jsmith", "Admin");
        modMain::ContractEntryOpen = false;
        const qint64 customer = insert("Customer", {{"Name", "Acme Freight"}});
        contractA = insert("ServiceContract", {{"CustomerID", customer}, {"Status", "Active"}});
        contractB = insert("ServiceContract", {{"CustomerID", customer}, {"Status", "Active"}});
    }
    void TearDown() override
    {
        forms::closeAll();
        testing_support::settle();
        ferrow::setClock(nullptr);
        modMain::SetUser(0, "", "");
        modMain::ContractEntryOpen = false;
    }

    // Loads the editor as its openers do (one instance, shown).
    template <class T> T* open()
    {
        T* form = forms::load<T>();
        testing_support::settle();
        return form;
    }

    db::Database& database() { return tdb.db(); }
    qint64 insert(const QString& table, const db::Fields& fields) { return db::insertRecord(database(), table, fields); }
    int count(const QString& table) { return database().scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // One stored row, its values by column name (as read, unconverted).
    QSqlRecord row(const QString& table, qint64 id)
    {
        QSqlQuery q = database().query("SELECT * FROM " + table + " WHERE ID = ?", {id});
        EXPECT_TRUE(q.next()) << "no " << table.toStdString() << " row " << id;
        return q.record();
    }
    qint64 vehicleType(const QString& name) { return insert("VehicleType", {{"Name", name}}); }
    qint64 vehicle(qint64 contract, const QString& unit, const db::Fields& more = {})
    {
        db::Fields f = {{"ContractID", contract}, {"Unit", unit}};
        f += more;
        return insert("Vehicle", f);
    }
    qint64 driver(qint64 contract, const QString& first, const QString& last, const QVariant& middle = QString())
    {
        return insert("Driver", {{"ContractID", contract}, {"FirstName", first}, {"LastName", last}, {"MiddleName", middle}});
    }

    template <class W> static W* w(QWidget* form, const QString& name) { return testing_support::child<W>(form, name); }
    static QString label(QWidget* form, const QString& name) { return w<QLabel>(form, name)->text(); }
    static QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    QDateTime now = kNow;
    testing_support::TestDb tdb;
    testing_support::MessageRecorder messages;
    qint64 contractA = 0;
    qint64 contractB = 0;
};

} // namespace records_test
