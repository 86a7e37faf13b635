#pragma once

// Ending the application. QCoreApplication::quit() first asks every window
// to close and gives up as soon as one refuses; the application's titled
// windows always refuse (closing only hides them, so they can be shown
// again), so Quit would silently do nothing once one of them had been made.
// terminateApplication() leaves the event loop at once instead; aboutToQuit
// is still emitted, so the delegate's termination work runs as before.

namespace corvane {

void terminateApplication();

} // namespace corvane
