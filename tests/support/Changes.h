/*
 * Collects each saved and each deleted announcement of the program-wide change notifier into
 * changes, in the order they arrive, for as long as the recorder exists. A test compares them with
 * the values built by saved and deleted. The probe's result is stored with each change but left
 * out of that comparison.
 */
#pragma once
// Records what the change notifier (core/Changes.h) announces while it lives.
#include "core/Changes.h"

#include <QList>
#include <QObject>
#include <functional>
#include <ostream>

namespace testing_support {

class ChangeRecorder {
public:
    struct Change {
        bool deleted;
        data::RecordKind kind;
        qint64 contractID;
        QList<qint64> ids;
        int probe;   // what the probe said when the change was announced
        bool operator==(const Change& o) const
        {
            // probe is left out, so an expected Change built with 0 matches whatever the probe
            // said.
            return deleted == o.deleted && kind == o.kind && contractID == o.contractID && ids == o.ids;
        }
        // gtest finds PrintTo to print a Change in failure output; the kind appears as its number.
        friend void PrintTo(const Change& c, std::ostream* os)
        {
            *os << (c.deleted ? "deleted" : "saved") << " kind " << int(c.kind) << " contract " << c.contractID
                << " ids";
            for (qint64 id : c.ids)
                *os << ' ' << id;
        }
    };

    // probe, when given, is asked at each announcement (how many rows a table holds, say).
    explicit ChangeRecorder(std::function<int()> probe = {}) : probe_(std::move(probe))
    {
        // context_ is the receiver, so when the recorder is destroyed, context_ goes with it and
        // Qt drops both connections; the lambdas never run on a destroyed recorder.
        QObject::connect(&core::changes(), &core::ChangeNotifier::saved, &context_,
                         [this](data::RecordKind kind, qint64 contractID, const QList<qint64>& ids) {
                             changes << Change{false, kind, contractID, ids, probe_ ? probe_() : 0};
                         });
        QObject::connect(&core::changes(), &core::ChangeNotifier::deleted, &context_,
                         [this](data::RecordKind kind, qint64 contractID, const QList<qint64>& ids) {
                             changes << Change{true, kind, contractID, ids, probe_ ? probe_() : 0};
                         });
    }

    // Builds an expected saved change; probe is 0 because it takes no part in the comparison.
    static Change saved(data::RecordKind kind, qint64 contractID, QList<qint64> ids)
    {
        return {false, kind, contractID, std::move(ids), 0};
    }
    static Change deleted(data::RecordKind kind, qint64 contractID, QList<qint64> ids)
    {
        return {true, kind, contractID, std::move(ids), 0};
    }

    QList<Change> changes;

private:
    std::function<int()> probe_;
    QObject context_;
};

} // namespace testing_support
