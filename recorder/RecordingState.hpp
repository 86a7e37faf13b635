#pragma once

// Whether what a recorded terminal shows is stored now and, when it is not,
// why: what a recorder answers the commands typed in its terminal, so that
// they never say a terminal is recorded, paused or resumed when it is not.

#include <cstdint>

namespace corvane {

enum class RecordingState : std::uint8_t {
    stored,       // stored now
    pausedHere,   // this terminal's own pause
    pausedForAll, // the history folder's `paused` flag
    off,          // no `enabled` flag: session history is turned off
    starting,     // the history folder is still being opened
    unavailable,  // the history folder, a file in it or its database could not be used at the start
    sizeLimit,    // this session reached its size limit
    failed,       // saving failed; nothing more of this session is stored
};

// The states that last for the rest of the session, whatever is paused or
// turned on later.
constexpr bool isFinal(RecordingState state) {
    return state == RecordingState::unavailable || state == RecordingState::sizeLimit ||
           state == RecordingState::failed;
}

} // namespace corvane
