/*
 * Gives each administration test a fresh test database, a recorder for the messages shown, a clock
 * pinned to now_ and a logged-in Admin user, and undoes all of them in TearDown. The clock reads
 * now_ through a pointer, so a test moves time by assigning now_. A test changes the user by
 * assigning modMain::UserName, which is global and is therefore cleared for the next test.
 */
#pragma once
// A fresh database, a logged-in user, a fixed clock and a message recorder for the
// administration windows.
#include "core/modMain.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

#include <QDateTime>
#include <QStringList>
#include <ostream>
#include <gtest/gtest.h>
#include <memory>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Joins the list with | so that a failed list comparison prints on one line.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

namespace admin_tests {

using testing_support::FixedClock;

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<testing_support::TestDb>();
        messages_ = std::make_unique<testing_support::MessageRecorder>();
        now_ = QDateTime(QDate(2010, 12, 2), QTime(15, 4, 5));
        ferrow::setClock(std::make_unique<FixedClock>(&now_));
        modMain::UserName = "alice";
        modMain::UserType = "Admin";
    }
    void TearDown() override
    {
        // The clock is removed first, because FixedClock holds a pointer to now_, a member of this
        // fixture.
        ferrow::setClock(nullptr);
        messages_.reset();
        db_.reset();
        modMain::UserName.clear();
        modMain::UserType.clear();
    }

    db::Database& db() { return db_->db(); }

    std::unique_ptr<testing_support::TestDb> db_;
    std::unique_ptr<testing_support::MessageRecorder> messages_;
    QDateTime now_;
};

} // namespace admin_tests
