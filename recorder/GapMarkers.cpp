/*
 * Checks each line against the gap marker still open from earlier calls.
 */
#include "recorder/GapMarkers.hpp"

namespace corvane {

bool GapMarkers::keeps(HistoryLine::Kind kind, std::string_view text) {
    const bool gap = kind == HistoryLine::Kind::marker && (text == tooFast || text == notSaved);
    if (gap && text == open_) return false;
    // Keeps a view of the constant, since `text` may not outlive the call.
    open_ = !gap ? std::string_view() : text == tooFast ? tooFast : notSaved;
    return true;
}

} // namespace corvane
