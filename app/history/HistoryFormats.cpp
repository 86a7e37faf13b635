/*
 * Turns dates and byte counts into localized text through ICU and finds where days begin in a
 * chosen time zone. The constructor builds the formatters and the calendar once, and the public
 * methods reach them through formatters_. An ICU object that could not be created stays null, and
 * the methods then return empty text or the date they were given instead of failing. The day
 * methods move the one shared calendar although they are const, so two threads must not use the
 * same instance at once.
 */
#include "app/history/HistoryFormats.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace corvane {

namespace {

std::unique_ptr<icu::DateFormat> dateFormat(icu::DateFormat::EStyle date, icu::DateFormat::EStyle time,
                                            const icu::Locale& locale, const icu::TimeZone& zone) {
    // A date style of kNone picks the factory for the time alone. Either factory may return null,
    // which is passed on and later read as empty text.
    std::unique_ptr<icu::DateFormat> format(
        date == icu::DateFormat::kNone ? icu::DateFormat::createTimeInstance(time, locale)
                                       : icu::DateFormat::createDateTimeInstance(date, time, locale));
    if (format) format->setTimeZone(zone);
    return format;
}

std::unique_ptr<icu::DateFormat> skeletonFormat(const char* skeleton, const icu::Locale& locale,
                                                const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    // The skeleton only names the wanted fields. The generator picks their order and punctuation,
    // so "EEEEdMMMM" puts the month first in en_US and the day first in de_DE.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    format->setTimeZone(zone);
    return format;
}

// ICU counts milliseconds since the epoch where Date counts seconds: 1.5 becomes 1500.
UDate udate(Date date) {
    return date.unixTime() * 1000.0;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// fractionDigits is an upper limit, and byteCount() uses it both to decide on the unit and to
// print the value, so the two agree.
struct Unit {
    const char* name;
    int fractionDigits;
};
// Kilo to exa, each 1000 times the one before.
constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

} // namespace

struct HistoryFormats::Formatters {
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::DateFormat> shortTime;
    std::unique_ptr<icu::DateFormat> abbreviated;
    std::unique_ptr<icu::DateFormat> complete;
    std::unique_ptr<icu::DateFormat> weekdayDayMonth;
    std::unique_ptr<icu::Calendar> calendar;

    std::string format(const std::unique_ptr<icu::DateFormat>& formatter, Date date) const {
        if (!formatter) return {};
        icu::UnicodeString text;
        formatter->format(udate(date), text);
        return utf8(text);
    }

    // maxFraction drops trailing zeros, so 1.50 prints as 1.5. Half-up rounds halves away from
    // zero as std::round does in byteCount(); ICU's default, half-even, would print 2.5 as 2 when
    // no fraction is allowed.
    std::string number(double value, int fractionDigits) const {
        UErrorCode status = U_ZERO_ERROR;
        const auto formatted = icu::number::NumberFormatter::withLocale(locale)
                                   .precision(icu::number::Precision::maxFraction(fractionDigits))
                                   .roundingMode(UNUM_ROUND_HALFUP)
                                   .formatDouble(value, status);
        const icu::UnicodeString text = formatted.toString(status);
        // When ICU fails, the number is still shown, cut to its whole part and without the
        // locale's separators.
        return U_SUCCESS(status) ? utf8(text) : std::to_string(static_cast<long long>(value));
    }
};

HistoryFormats::HistoryFormats(const std::string& localeID, const std::string& timeZoneID)
    : formatters_(std::make_unique<Formatters>()) {
    Formatters& f = *formatters_;
    f.locale = icu::Locale(localeID.c_str());
    f.zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneID)));
    // ICU answers an ID it doesn't know with its "unknown" zone rather than null, so both are
    // checked. getGMT() belongs to ICU, hence the clone.
    if (!f.zone || *f.zone == icu::TimeZone::getUnknown()) f.zone.reset(icu::TimeZone::getGMT()->clone());
    f.shortTime = dateFormat(icu::DateFormat::kNone, icu::DateFormat::kShort, f.locale, *f.zone);
    f.abbreviated = dateFormat(icu::DateFormat::kMedium, icu::DateFormat::kShort, f.locale, *f.zone);
    f.complete = dateFormat(icu::DateFormat::kFull, icu::DateFormat::kShort, f.locale, *f.zone);
    f.weekdayDayMonth = skeletonFormat("EEEEdMMMM", f.locale, *f.zone);
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone it is given, so it gets a clone and f.zone keeps
    // its own object.
    f.calendar.reset(icu::Calendar::createInstance(f.zone->clone(), f.locale, status));
    if (U_FAILURE(status)) f.calendar.reset();
}

HistoryFormats HistoryFormats::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    zone->getID(zoneID);
    return HistoryFormats(icu::Locale::getDefault().getName(), utf8(zoneID));
}

// These are defaulted here rather than in the header because unique_ptr can only delete Formatters
// where the type is complete.
HistoryFormats::~HistoryFormats() = default;
HistoryFormats::HistoryFormats(HistoryFormats&&) noexcept = default;
HistoryFormats& HistoryFormats::operator=(HistoryFormats&&) noexcept = default;

std::string HistoryFormats::shortTime(Date date) const {
    return formatters_->format(formatters_->shortTime, date);
}

std::string HistoryFormats::abbreviatedDateTime(Date date) const {
    return formatters_->format(formatters_->abbreviated, date);
}

std::string HistoryFormats::completeDateTime(Date date) const {
    return formatters_->format(formatters_->complete, date);
}

std::string HistoryFormats::weekdayDayMonth(Date date) const {
    return formatters_->format(formatters_->weekdayDayMonth, date);
}

Date HistoryFormats::startOfDay(Date date) const {
    icu::Calendar* calendar = formatters_->calendar.get();
    if (calendar == nullptr) return date;
    UErrorCode status = U_ZERO_ERROR;
    // setTime replaces all the fields, so it has to come before the fields of the clock are set to
    // zero.
    calendar->setTime(udate(date), status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    return U_SUCCESS(status) ? Date::fromUnixTime(start / 1000.0) : date;
}

Date HistoryFormats::startOfPreviousDay(Date date) const {
    icu::Calendar* calendar = formatters_->calendar.get();
    if (calendar == nullptr) return date;
    UErrorCode status = U_ZERO_ERROR;
    // startOfDay() moves the same calendar, but it has returned before setTime runs, so the
    // calendar ends up at the start of the day.
    calendar->setTime(udate(startOfDay(date)), status);
    // Steps back one calendar day, not 24 hours: a day on which the clocks change lasts 23 or 25
    // hours in many zones.
    calendar->add(UCAL_DATE, -1, status);
    const UDate previous = calendar->getTime(status);
    // The step keeps the time on the clock, so the result is cut to the start of its day again in
    // case today began later than 00:00.
    return U_SUCCESS(status) ? startOfDay(Date::fromUnixTime(previous / 1000.0)) : date;
}

std::string HistoryFormats::byteCount(std::int64_t bytes) const {
    if (bytes == 0) return "Zero KB";
    // Converted before the sign is dropped, because the lowest 64-bit value has no positive
    // counterpart as an integer.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return formatters_->number(static_cast<double>(bytes), 0) + (magnitude == 1 ? " byte" : " bytes");
    }
    std::size_t unit = 0;
    double scaled = magnitude / 1000;
    // Move up a unit while the value, rounded as it is shown, reaches 1000.
    while (unit + 1 < units.size()) {
        const double factor = std::pow(10.0, units[unit].fractionDigits);
        // 999,600 bytes are 999.6 KB, which would round to 1000 KB, so they become 0.9996 MB and
        // print as "1 MB"; 999,400 bytes stay "999 KB". The largest 64-bit count is about 9.22 EB,
        // so the last unit is enough.
        if (std::round(scaled * factor) / factor < 1000) break;
        scaled /= 1000;
        ++unit;
    }
    const double signedValue = bytes < 0 ? -scaled : scaled;
    return formatters_->number(signedValue, units[unit].fractionDigits) + " " + units[unit].name;
}

} // namespace corvane
