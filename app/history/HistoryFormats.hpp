#pragma once

// Dates and byte counts as the history window and the settings show them,
// formatted with ICU for a given locale and time zone, so tests can pin both
// and the application passes the user's own.

#include "core/base/Date.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace corvane {

class HistoryFormats {
public:
    // `localeID` as ICU reads it ("en_US", "de_DE"); `timeZoneID` as the time
    // zone database names it ("UTC", "Europe/Berlin"). An unknown zone reads
    // as UTC, an unknown locale as ICU's root locale.
    HistoryFormats(const std::string& localeID, const std::string& timeZoneID);
    // The process's default locale and time zone.
    static HistoryFormats current();

    ~HistoryFormats();
    HistoryFormats(HistoryFormats&&) noexcept;
    HistoryFormats& operator=(HistoryFormats&&) noexcept;
    HistoryFormats(const HistoryFormats&) = delete;
    HistoryFormats& operator=(const HistoryFormats&) = delete;

    // The time alone, shortened ("2:15 PM").
    std::string shortTime(Date date) const;
    // An abbreviated date with a shortened time ("Mar 7, 2026, 2:15 PM").
    std::string abbreviatedDateTime(Date date) const;
    // The complete date with a shortened time ("Saturday, March 7, 2026 at 2:15 PM").
    std::string completeDateTime(Date date) const;
    // The full weekday, the day of the month and the full month name, in the
    // order and form of the locale ("Saturday, March 7").
    std::string weekdayDayMonth(Date date) const;

    // Midnight that begins the day of `date` in the time zone.
    Date startOfDay(Date date) const;
    // The start of the day before the day of `date`.
    Date startOfPreviousDay(Date date) const;

    // A size the way a file manager shows file sizes: decimal units (1 KB is
    // 1000 bytes), no fraction for bytes and KB, one for MB, two from GB on,
    // trailing zeros dropped; "Zero KB" for nothing and "1 byte" for one.
    std::string byteCount(std::int64_t bytes) const;

private:
    struct Formatters;
    std::unique_ptr<Formatters> formatters_;
};

} // namespace corvane
