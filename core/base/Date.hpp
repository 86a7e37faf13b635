// A point in time as seconds (with fraction) since 1 January 2001 00:00:00 UTC,
// the form the documents store. The history database counts from 1970
// instead; convert only through unixTime()/fromUnixTime() so the two epochs
// never mix. Equality is exact.
#pragma once

#include <compare>

namespace corvane {

struct Date {
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixTimeOfReferenceDate = 978307200;

    double timeIntervalSinceReferenceDate = 0;

    // The current wall-clock time.
    static Date now();
    static constexpr Date fromUnixTime(double seconds) { return Date{seconds - unixTimeOfReferenceDate}; }
    constexpr double unixTime() const { return timeIntervalSinceReferenceDate + unixTimeOfReferenceDate; }

    friend auto operator<=>(const Date&, const Date&) = default;
};

} // namespace corvane
