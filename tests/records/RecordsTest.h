#pragma once
// The record editors on a fresh database: a contract to put records under, a fixed clock, the
// logged-in user, recorded message boxes, and the editors' controls reached by name.
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Record.h"
#include "db/Values.h"
#include "controls/Services.h"
#include "records/RecordEditorForm.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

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

// One field of a round trip: what the user enters into a control, what the row then holds in
// its column, and what the control shows when the record is opened again (the input when null).
struct FieldCase {
    QString control;
    QVariant input;
    QString column;
    QVariant stored;
    QVariant shown = QVariant();
};

// Enters a value as the user would: text typed, a list entry picked by its text, a date, a tick.
void enter(QWidget* form, const QString& control, const QVariant& value);
// What a control shows, in the terms enter() takes.
QVariant shownIn(QWidget* form, const QString& control);
// A stored column value in the C++ type of `like` (QDate, bool, qint64, double, QString).
QVariant storedAs(const QVariant& column, const QVariant& like);

inline const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

using testing_support::FixedClock;

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window closed with unsaved changes drops them unless a test answers otherwise; the
        // question is recorded all the same.
        messages.setDefaultAnswer(ferrow::vbDiscard);
        ferrow::setClock(std::make_unique<FixedClock>(&now));
        modMain::SetUser(1, "jsmith", "Admin");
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

    // Enters every field into a new record of contractA, saves, checks the row, then opens the
    // record again and checks every control. Returns the new ID.
    template <class T> qint64 roundTrip(const QList<FieldCase>& cases, const QString& table)
    {
        T* f = open<T>();
        f->SetContractID(contractA);
        for (const FieldCase& c : cases)
            enter(f, c.control, c.input);
        testing_support::click(f, "btnSave");
        EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        const qint64 id = label(f, "lblID").toLongLong();
        EXPECT_GT(id, 0);
        const QSqlRecord r = row(table, id);
        EXPECT_EQ(db::toId(r.value("ContractID")), contractA);
        for (const FieldCase& c : cases)
            EXPECT_EQ(storedAs(r.value(c.column), c.stored), c.stored) << c.column.toStdString();
        forms::closeAll();
        testing_support::settle();

        f = open<T>();
        f->LoadRecord(id);
        for (const FieldCase& c : cases) {
            const QVariant want = c.shown.isValid() ? c.shown : c.input;
            EXPECT_EQ(shownIn(f, c.control), want) << c.control.toStdString();
        }
        return id;
    }

    // A save with only these entries, on a new record of contractA: refused with the editor's
    // message and nothing written, or saved.
    struct RequiredCase {
        const char* what;
        QList<QPair<QString, QVariant>> entries;
        bool saves;
    };
    template <class T> void checkRequired(const QList<RequiredCase>& cases, const QString& table, const QString& message)
    {
        for (const RequiredCase& c : cases) {
            SCOPED_TRACE(c.what);
            messages.clear();
            const int before = count(table);
            T* f = open<T>();
            f->SetContractID(contractA);
            for (const auto& e : c.entries)
                enter(f, e.first, e.second);
            testing_support::click(f, "btnSave");
            if (c.saves) {
                EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
                EXPECT_EQ(count(table), before + 1);
            } else {
                ASSERT_EQ(messages.shown().size(), 1);
                EXPECT_EQ(messages.last().text, message);
                EXPECT_EQ(messages.last().title, "Required Information");
                EXPECT_EQ(messages.last().buttons, ferrow::vbOKOnly);
                EXPECT_EQ(count(table), before);
                EXPECT_EQ(label(f, "lblID"), "");
                for (const auto& e : c.entries)
                    EXPECT_EQ(shownIn(f, e.first).toString(), e.second.toString()) << e.first.toStdString();
            }
            forms::closeAll();
            testing_support::settle();
        }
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
