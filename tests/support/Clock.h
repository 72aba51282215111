#pragma once
// The clock tests put in the clock's seam: it says one moment, given once or kept by the test
// (a test that moves its `now` along moves the clock with it).
#include "controls/Services.h"

#include <QDateTime>

namespace testing_support {

class FixedClock : public ferrow::Clock {
public:
    explicit FixedClock(const QDateTime& now) : fixed_(now) {}
    explicit FixedClock(const QDateTime* now) : now_(now) {}
    QDateTime now() const override { return now_ ? *now_ : fixed_; }

private:
    QDateTime fixed_;
    const QDateTime* now_ = nullptr;
};

} // namespace testing_support
