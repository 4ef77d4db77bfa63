#pragma once
// A moment as seconds since 1970 (UTC), like the platform's dates.

#include <compare>
#include <cstdint>

namespace fnd {

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : t_(secondsSince1970) {}

    // Wall-clock now from the current clock (manual in tests).
    static Date now();
    static constexpr Date distantFuture() { return Date(64092211200.0); }
    static constexpr Date distantPast() { return Date(-62135769600.0); }
    // Local-time components (Gregorian, current time zone).
    static Date fromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0);

    constexpr double timeIntervalSince1970() const { return t_; }
    constexpr double timeIntervalSince(Date other) const { return t_ - other.t_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(t_ + seconds); }

    friend constexpr auto operator<=>(Date, Date) = default;

private:
    double t_ = 0;
};

}  // namespace fnd
