#pragma once
// Money kept as a whole number of ten-thousandths, so sums and roundings are exact
// (1.005 read from a double column is 1.0050, and rounds to 1.01).
#include <QString>
#include <cmath>
#include <cstdint>

namespace db {

class Money {
public:
    constexpr Money() = default;
    static Money fromDouble(double v) { return Money(static_cast<std::int64_t>(std::llround(v * 10000.0))); }
    static constexpr Money fromUnits(std::int64_t tenThousandths) { return Money(tenThousandths); }
    double toDouble() const { return static_cast<double>(units_) / 10000.0; }
    std::int64_t units() const { return units_; }
    // Rounded half away from zero to whole cents.
    Money roundedToCents() const
    {
        const std::int64_t sign = units_ < 0 ? -1 : 1;
        const std::int64_t a = units_ < 0 ? -units_ : units_;
        return Money(sign * ((a + 50) / 100) * 100);
    }
    Money operator+(Money o) const { return Money(units_ + o.units_); }
    Money operator-(Money o) const { return Money(units_ - o.units_); }
    Money operator-() const { return Money(-units_); }
    Money& operator+=(Money o) { units_ += o.units_; return *this; }
    Money& operator-=(Money o) { units_ -= o.units_; return *this; }
    // Price times a quantity, rounded to the ten-thousandth.
    Money times(double factor) const { return Money(static_cast<std::int64_t>(std::llround(static_cast<double>(units_) * factor))); }
    auto operator<=>(const Money&) const = default;
    // "1234.50" style text with two decimals (for exchange formats).
    QString toPlainString() const
    {
        const Money c = roundedToCents();
        const std::int64_t cents = c.units_ / 100;
        const std::int64_t a = cents < 0 ? -cents : cents;
        return QStringLiteral("%1%2.%3").arg(cents < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
    }

private:
    constexpr explicit Money(std::int64_t u) : units_(u) {}
    std::int64_t units_ = 0;
};

} // namespace db
