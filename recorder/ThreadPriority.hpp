#pragma once

namespace corvane {

// The recorder's threads other than the relay run behind it: on a busy
// machine recording falls behind (and output it cannot take in time is left
// out with a marker) before what the terminal shows does. Linux keeps the
// scheduling policy and the nice value per thread, so only the calling
// thread moves.
namespace ThreadPriority {

// How much nicer than the process's main thread recording runs.
inline constexpr int recordingNiceness = 10;

// Moves the calling thread to batch scheduling, `recordingNiceness` above
// the main thread's nice value (at most 19). Calling it again changes
// nothing. False when the system refused either; the thread then keeps
// what it could not change.
bool lowerForRecording();

} // namespace ThreadPriority

} // namespace corvane
