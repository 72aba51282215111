/*
 * Gives contract-entry tests a gtest fixture that owns a test database, a message recorder and at
 * most one frmContractEntry window. It also has helpers that insert clients, employees, contracts
 * and permissions, and that read back grids, combo boxes and checked lists. SetUp signs in user 1
 * as Admin and sets the recorder's default answer, and TearDown destroys the window before signing
 * the user out. Tests build the window with open() and then reach its controls by object name
 * through w() and grid(), which dereference form, so open() must come first.
 */
#pragma once
// The contract workspace on a fresh database: small helpers to make clients, employees,
// contracts and records, and to reach the window's controls by name.
#include "contracts/frmContractEntry.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Record.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace contract_entry_test {

using testing_support::child;

class ContractEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unsaved changes are dropped unless a test answers otherwise; the question is recorded.
        messages.setDefaultAnswer(ferrow::vbDiscard);
        // User ID 1, name admin, type Admin; TearDown sets 0 and empty strings so the next test
        // starts signed out.
        modMain::SetUser(1, "admin", "Admin");
    }
    void TearDown() override
    {
        // The window goes here, before the sign-out below, instead of at member destruction after
        // it.
        form.reset();
        modMain::SetUser(0, "", "");
    }

    frmContractEntry& open()
    {
        // The old window is destroyed before the new one is built, so two never exist at once; a
        // plain assignment would build the new one first.
        form.reset();
        form = std::make_unique<frmContractEntry>();
        return *form;
    }

    qint64 insert(const QString& table, const db::Fields& fields) { return db::insertRecord(database(), table, fields); }
    db::Database& database() { return tdb.db(); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return database().scalar(sql, params); }
    // The where text is pasted into the SQL while its values go through params, e.g.
    // count("Customer", "Name = ?", {"Acme"}); the default 1 = 1 matches every row.
    int count(const QString& table, const QString& where = "1 = 1", const QVariantList& params = {})
    {
        return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where, params).toInt();
    }

    // Defaults overridden by the fields given.
    static db::Fields merged(db::Fields defaults, const db::Fields& more)
    {
        // Each override replaces the first default with the same field name, or is appended if
        // none matches: {Name: X, InActive: 0} merged with {InActive: 1, City: Y} gives {Name: X,
        // InActive: 1, City: Y}.
        for (const auto& m : more) {
            auto it = std::find_if(defaults.begin(), defaults.end(), [&](const auto& d) { return d.first == m.first; });
            if (it != defaults.end())
                it->second = m.second;
            else
                defaults << m;
        }
        return defaults;
    }
    qint64 customer(const QString& name, const db::Fields& more = {})
    {
        // A client is active (InActive 0) unless more says otherwise.
        return insert("Customer", merged({{"Name", name}, {"InActive", 0}}, more));
    }
    qint64 employee(const QString& last, const QString& first, bool manager, bool specialist,
                    const QString& userName = QString())
    {
        // The two flags are stored as 1 or 0; userName defaults to a null QString.
        return insert("Employee", {{"LastName", last}, {"FirstName", first}, {"ContractManager", manager ? 1 : 0},
                                   {"ContractSpecialist", specialist ? 1 : 0}, {"Username", userName}});
    }
    qint64 idOf(const QString& table, const QString& name)
    {
        // When no row has that Name, the empty QVariant converts to 0.
        return scalar("SELECT ID FROM " + table + " WHERE Name = ?", {name}).toLongLong();
    }
    qint64 contract(qint64 customerID, qint64 managerID, const QList<qint64>& specialists = {},
                    const db::Fields& more = {})
    {
        // Unless more overrides a field, the contract is Active, monthly and bills 100.0;
        // BillPeriodID needs a ServiceContractBillPeriod row named Monthly in the database.
        const qint64 id = insert(
            "ServiceContract",
            merged({{"CustomerID", customerID},
                    {"ContractManagerID", managerID},
                    {"Status", "Active"},
                    {"BillPeriodID", idOf("ServiceContractBillPeriod", "Monthly")},
                    {"BillAmount", 100.0},
                    {"ContractDate", QDate(2010, 1, 1)},
                    {"EnteredBy", "setup"},
                    {"EnteredDate", QDateTime(QDate(2010, 1, 2), QTime(8, 0))}},
                   more));
        // Specialist link rows are written after the contract row because they need its new ID.
        for (qint64 s : specialists)
            database().exec("INSERT INTO ServiceContractSpecialist (ServiceContractID, EmployeeID) VALUES (?, ?)",
                            {id, s});
        return id;
    }
    void grant(qint64 userID, const QString& permission)
    {
        // The permission is found by Name through idOf, so an unknown name gives PermissionID 0.
        database().exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)",
                        {userID, idOf("Permission", permission)});
    }

    // Finds a child of the open window by object name; open() must have set form.
    template <class T> T* w(const QString& name) { return child<T>(form.get(), name); }
    ferrow::FlexGrid* grid(const QString& name) { return w<ferrow::FlexGrid>(name); }
    QString lblID() { return w<QLabel>("lblID")->text(); }
    void show(qint64 contractID) { form->LoadContractByID(contractID); }
    // SSTab1 is the window's tab widget; tab is a zero-based page index.
    void selectTab(int tab) { w<QTabWidget>("SSTab1")->setCurrentIndex(tab); }

    static QStringList column(ferrow::FlexGrid* g, int col)
    {
        QStringList out;
        // Row 0 is the header, so values start at row 1; a grid with only its header gives an
        // empty list.
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, col);
        return out;
    }
    static QStringList header(ferrow::FlexGrid* g)
    {
        QStringList out;
        for (int c = 0; c < g->cols(); ++c)
            out << g->textMatrix(0, c);
        return out;
    }
    static QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    static QStringList checked(QListWidget* l)
    {
        QStringList out;
        // Only items in state Qt::Checked are listed, in list order.
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->checkState() == Qt::Checked)
                out << l->item(i)->text();
        return out;
    }
    static void tick(QListWidget* l, const QString& text, bool on)
    {
        const auto found = l->findItems(text, Qt::MatchExactly);
        // An ASSERT in a void helper returns from tick only; the calling test carries on unless it
        // checks HasFatalFailure.
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        // If several items share the text, only the first is changed.
        found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    testing_support::TestDb tdb;
    testing_support::MessageRecorder messages;
    // Declared last, so it is destroyed before messages and tdb.
    std::unique_ptr<frmContractEntry> form;
};

} // namespace contract_entry_test
