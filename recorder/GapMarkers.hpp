#pragma once

#include <string_view>

#include "core/history/HistoryRecords.hpp"

namespace corvane {

// The marker lines that stand where output is missing from what is stored,
// and the rule that keeps one per gap. Output lost again before anything
// else was kept (a long line losing its first rows at every reading, a
// flood refused time after time) is missing at the same place: of a run of
// the same gap marker with no line between, only the first stands. Two
// different gap markers in a row both stand (each tells its own cause), and
// no other marker is ever left out.
class GapMarkers {
public:
    // Output the recorder could not take in, or rows that left the
    // scrollback before they were read.
    static constexpr std::string_view tooFast = "Some output came too fast to record";
    // Output dropped while the database stayed busy.
    static constexpr std::string_view notSaved = "Some output couldn't be saved";

    // Called with every line in the order kept; false for a line to leave out.
    bool keeps(HistoryLine::Kind kind, std::string_view text);

private:
    std::string_view open_; // the gap marker kept last, while no line followed it
};

} // namespace corvane
