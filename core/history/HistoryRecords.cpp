/*
 * Checks raw integers before they become enum values, works out a session's length and display
 * folder, and hashes the four record types. Each hash starts from a seed of 0 and folds one field
 * after another into it through the `combine` helpers, so the result depends on the order of the
 * calls. The hashes must agree with the defaulted `operator==` of the records: equal records have
 * to give equal hashes, so only what that operator compares may go in.
 */
#include "core/history/HistoryRecords.hpp"

#include "core/history/PathText.hpp"

#include <functional>
#include <type_traits>

namespace corvane {

namespace {

// Boost-style mixing, enough for hash tables of records.
void combine(std::size_t& seed, std::size_t value) {
    // The old seed is shifted into the sum, so folding in 1 then 2 differs from 2 then 1, and a
    // value of 0 still changes the seed.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T> void combineValue(std::size_t& seed, const T& value) {
    combine(seed, std::hash<T>{}(value));
}

void combineDate(std::size_t& seed, const Date& date) {
    combineValue(seed, date.timeIntervalSinceReferenceDate);
}

template <typename T> void combineOptional(std::size_t& seed, const std::optional<T>& value) {
    // The presence flag goes in first, so a missing exit code (0 alone) is hashed differently from
    // an exit code of 0 (1, then the hash of 0).
    combine(seed, value.has_value() ? 1 : 0);
    if (!value) return;
    // Decided at compile time: `combineValue` is not instantiated for Date, which therefore needs
    // no `std::hash` of its own.
    if constexpr (std::is_same_v<T, Date>)
        combineDate(seed, *value);
    else
        combineValue(seed, *value);
}

void combineBytes(std::size_t& seed, const std::vector<std::uint8_t>& bytes) {
    combineValue(seed, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

std::optional<HistorySession::State> HistorySession::stateFromRawValue(std::int64_t rawValue) {
    // The switch runs on the full 64-bit value before any narrowing, so 4294967296 gives none
    // instead of wrapping to 0.
    switch (rawValue) {
    case 0:
        return State::recording;
    case 1:
        return State::exited;
    case 2:
        return State::interrupted;
    default:
        return std::nullopt;
    }
}

double HistorySession::duration() const {
    return ended.value_or(lastWrite).timeIntervalSinceReferenceDate - started.timeIntervalSinceReferenceDate;
}

std::optional<std::string> HistorySession::folderName() const {
    if (!cwd || cwd->empty()) return std::nullopt;
    // Asked before the last component is taken, which would give "bob" for the home folder
    // "/home/bob". "/home/bob/src" abbreviates to "~/src", fails this test and gives "src".
    if (PathText::abbreviatingHome(*cwd, PathText::homeFolder()) == "~") return "~";
    return PathText::lastComponent(*cwd);
}

std::optional<HistoryLine::Kind> HistoryLine::kindFromRawValue(std::int64_t rawValue) {
    switch (rawValue) {
    case 0:
        return Kind::output;
    case 1:
        return Kind::screen;
    case 2:
        return Kind::marker;
    default:
        return std::nullopt;
    }
}

} // namespace corvane

std::size_t std::hash<corvane::HistorySession>::operator()(const corvane::HistorySession& s) const noexcept {
    using namespace corvane;
    std::size_t seed = 0;
    combineValue(seed, s.id);
    combineValue(seed, s.uuid);
    combineDate(seed, s.started);
    combineOptional(seed, s.ended);
    combineDate(seed, s.lastWrite);
    combineValue(seed, static_cast<int>(s.state));
    combineOptional(seed, s.exitCode);
    combineValue(seed, s.pid);
    combineOptional(seed, s.terminalBundleID);
    combineOptional(seed, s.terminalName);
    combineOptional(seed, s.cwd);
    combineOptional(seed, s.shell);
    combineValue(seed, s.cols);
    combineValue(seed, s.rows);
    // The count marks where the list ends, so a field hashed after it cannot pass for one more
    // program.
    combineValue(seed, s.programs.size());
    for (const auto& program : s.programs)
        combineValue(seed, program);
    combineValue(seed, s.rawBytes);
    combineValue(seed, s.storedBytes);
    combineValue(seed, s.lineCount);
    combineValue(seed, s.truncated);
    combineOptional(seed, s.tail);
    return seed;
}

std::size_t std::hash<corvane::HistoryLine>::operator()(const corvane::HistoryLine& line) const noexcept {
    using namespace corvane;
    std::size_t seed = 0;
    combineValue(seed, line.id);
    combineValue(seed, line.sessionID);
    combineValue(seed, line.seq);
    combineValue(seed, line.offset);
    combineValue(seed, static_cast<int>(line.kind));
    combineValue(seed, line.text);
    return seed;
}

std::size_t std::hash<corvane::HistoryChunk>::operator()(const corvane::HistoryChunk& chunk) const noexcept {
    using namespace corvane;
    std::size_t seed = 0;
    combineValue(seed, chunk.seq);
    combineValue(seed, chunk.offset);
    combineValue(seed, chunk.rawLength);
    // Each byte list is hashed as one value, so data {1,2} with timing {3} feeds in something else
    // than data {1} with timing {2,3}.
    combineBytes(seed, chunk.data);
    combineBytes(seed, chunk.timing);
    return seed;
}

std::size_t std::hash<corvane::SearchHit>::operator()(const corvane::SearchHit& hit) const noexcept {
    using namespace corvane;
    std::size_t seed = 0;
    combineValue(seed, hit.lineID);
    combineValue(seed, hit.sessionID);
    combineValue(seed, hit.seq);
    combineValue(seed, hit.snippet);
    return seed;
}
