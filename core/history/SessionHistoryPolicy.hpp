#pragma once

// The fixed rules of session history that the recorder and the application
// share: how long and how much is kept, the per-session limits, and how the
// foreground program of a recorded terminal is named.

#include "core/base/Date.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::SessionHistoryPolicy {

// Per-session limits, applied by the recorder.
inline constexpr std::int64_t maxRawBytesPerSession = 268435456;       // 256 MiB of raw output
inline constexpr std::int64_t maxTranscriptBytesPerSession = 33554432; // 32 MiB of transcript text

// How long history is kept; persists as its day count.
class Retention {
public:
    static const Retention week;
    static const Retention month;
    static const Retention quarter;
    static const Retention year;
    static const Retention forever;

    static std::optional<Retention> fromRawValue(std::int64_t rawValue);
    // In menu order.
    static const std::vector<Retention>& allCases();

    constexpr std::int64_t rawValue() const { return days_; }
    constexpr std::int64_t id() const { return days_; }
    std::string title() const;
    // `now` moved back by the day count; none for `forever` (no age limit).
    std::optional<Date> cutoff(Date now) const;

    friend constexpr bool operator==(Retention, Retention) = default;

private:
    constexpr explicit Retention(std::int64_t days) : days_(days) {}
    std::int64_t days_;
};

inline constexpr Retention Retention::week{7};
inline constexpr Retention Retention::month{30};
inline constexpr Retention Retention::quarter{90};
inline constexpr Retention Retention::year{365};
inline constexpr Retention Retention::forever{0};

// How large history may grow; persists as its megabyte count.
class SizeLimit {
public:
    static const SizeLimit mb500;
    static const SizeLimit gb1;
    static const SizeLimit gb2;
    static const SizeLimit gb5;
    static const SizeLimit gb10;

    static std::optional<SizeLimit> fromRawValue(std::int64_t rawValue);
    static const std::vector<SizeLimit>& allCases();

    constexpr std::int64_t rawValue() const { return megabytes_; }
    constexpr std::int64_t id() const { return megabytes_; }
    // Decimal megabytes.
    constexpr std::int64_t bytes() const { return megabytes_ * 1000000; }
    std::string title() const;

    friend constexpr bool operator==(SizeLimit, SizeLimit) = default;

private:
    constexpr explicit SizeLimit(std::int64_t megabytes) : megabytes_(megabytes) {}
    std::int64_t megabytes_;
};

inline constexpr SizeLimit SizeLimit::mb500{500};
inline constexpr SizeLimit SizeLimit::gb1{1000};
inline constexpr SizeLimit SizeLimit::gb2{2000};
inline constexpr SizeLimit SizeLimit::gb5{5000};
inline constexpr SizeLimit SizeLimit::gb10{10000};

// A known command-line program: `id` is what the recorder stores, `title` what
// the user sees, `names` the executable names that identify it.
struct KnownProgram {
    std::string id;
    std::string title;
    std::set<std::string> names;

    bool operator==(const KnownProgram&) const = default;
};

// The known command-line coding agents, in lookup order.
const std::vector<KnownProgram>& agents();
// Names never reported as a foreground program (shells, wrappers, the recorder).
const std::set<std::string>& ignoredPrograms();
// Interpreters whose script argument names the program (any "python…" counts too).
const std::set<std::string>& interpreters();

// The first agent whose names hold `name` exactly (case-sensitive).
std::optional<KnownProgram> agent(std::string_view name);

// The display name of a process from its executable path and its arguments
// (argument zero first); none for shells, wrappers and unnamed programs.
std::optional<std::string> programName(std::string_view executable,
                                       const std::vector<std::string>& arguments);
// Whether `programName` looks at the arguments for this executable path (an
// interpreter, or a name that begins with a number): for any other, they
// need not be read.
bool namedByArguments(std::string_view executable);

} // namespace corvane::SessionHistoryPolicy
