// The queue of runs waiting for the Web Connector, on both databases.
#include "data/QBSyncQueue.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using namespace data;
using testing_support::TestDb;

namespace {
// Two fixed times half an hour apart: one for queueing, the other for claiming, cancelling and
// finishing.
const QDateTime kQueued(QDate(2024, 4, 1), QTime(9, 0));
const QDateTime kLater(QDate(2024, 4, 1), QTime(9, 30));
} // namespace

TEST(QBSyncQueue, RunsAreClaimedOldestFirstByKindAndCancelledOnlyBeforeTheyStart)
{
    TestDb t;
    db::Database& d = t.db();
    // All three runs are queued at the same time. The Delete run is queued first, but claims that
    // ask only for Send must skip it.
    const qint64 del = queueSyncRun(SyncRunKind::Delete, {{7, "1A-1"}}, "tbrandt", kQueued, d);
    const qint64 send = queueSyncRun(SyncRunKind::Send, {{3, ""}, {4, ""}}, "tbrandt", kQueued, d);
    const qint64 send2 = queueSyncRun(SyncRunKind::Send, {{5, ""}}, "lnguyen", kQueued, d);

    // A run's rows come back in the order the invoices were given, one row per invoice.
    const QList<SyncRunRow> rows = syncRunRows(send, d);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].invoiceId, 4);
    EXPECT_EQ(syncRunRows(del, d).first().qbid, "1A-1");
    EXPECT_EQ(syncRun(send2, d)->queuedBy, "lnguyen");

    // Only the kinds asked for; the Delete run waits.
    EXPECT_FALSE(hasWaitingSyncRun({SyncRunKind::Update}, d));
    // send is claimed ahead of send2, which was queued after it. A first claim has no earlier
    // start, so startedBefore is invalid.
    std::optional<ClaimedSyncRun> claimed = claimSyncRun({SyncRunKind::Send}, kLater, d);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->run.id, send);
    EXPECT_EQ(claimed->run.status, SyncRunStatus::Running);
    EXPECT_EQ(claimed->run.startedDate, kLater);
    EXPECT_FALSE(claimed->startedBefore.isValid());

    EXPECT_FALSE(cancelSyncRun(send, kLater, d));   // running
    EXPECT_TRUE(cancelSyncRun(send2, kLater, d));
    EXPECT_FALSE(cancelSyncRun(send2, kLater, d));  // cancelled already
    EXPECT_EQ(syncRun(send2, d)->status, SyncRunStatus::Cancelled);

    // A run left Running by a service that stopped is taken again, keeping its start.
    claimed = claimSyncRun({SyncRunKind::Send}, kLater.addSecs(60), d);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->run.id, send);
    // startedBefore hands back the start the run already had, which lets the caller tell a resumed
    // run from a fresh one.
    EXPECT_EQ(claimed->startedBefore, kLater);
    EXPECT_EQ(claimed->run.startedDate, kLater);

    // Recording a result on one of the two rows gives progress 1 of 2, and finishing with an empty
    // message sets Finished.
    setSyncRunRowResult(rows[0].id, "1B-7", "Successful", d);
    EXPECT_EQ(syncRunProgress(send, d).done, 1);
    EXPECT_EQ(syncRunProgress(send, d).total, 2);
    finishSyncRun(send, QString(), kLater, d);
    EXPECT_EQ(syncRun(send, d)->status, SyncRunStatus::Finished);
    EXPECT_EQ(syncRunRows(send, d).first().qbRef, "1B-7");
    // No Send run is left to claim, yet the Delete run is still waiting.
    EXPECT_FALSE(claimSyncRun({SyncRunKind::Send}, kLater, d));
    EXPECT_TRUE(hasWaitingSyncRun({SyncRunKind::Delete}, d));
}

TEST(QBSyncQueue, ARunCutShortBeforeItSentAnythingCanStillBeCancelled)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 run = queueSyncRun(SyncRunKind::Update, {{3, ""}}, "tbrandt", kQueued, d);
    std::optional<ClaimedSyncRun> claimed = claimSyncRun({SyncRunKind::Update}, kLater, d);
    ASSERT_TRUE(claimed);
    // Passing the startedBefore of a first claim, which is invalid, puts the run back to Queued
    // with no start while keeping the message.
    interruptSyncRun(run, "QuickBooks could not be reached.", claimed->startedBefore, d);
    std::optional<SyncRun> back = syncRun(run, d);
    EXPECT_EQ(back->status, SyncRunStatus::Queued);
    EXPECT_EQ(back->message, "QuickBooks could not be reached.");
    EXPECT_FALSE(back->startedDate.isValid());

    // Once a request went out it has started for good.
    claimed = claimSyncRun({SyncRunKind::Update}, kLater, d);
    // Passing the run's real start keeps that start, so the run can no longer be cancelled, yet it
    // still counts as waiting to be claimed.
    interruptSyncRun(run, "The Web Connector closed the session.", claimed->run.startedDate, d);
    EXPECT_EQ(syncRun(run, d)->startedDate, kLater);
    EXPECT_FALSE(cancelSyncRun(run, kLater, d));
    EXPECT_TRUE(hasWaitingSyncRun({SyncRunKind::Update}, d));
}
