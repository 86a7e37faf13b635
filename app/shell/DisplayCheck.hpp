#pragma once

// Whether the display the program's windows need can be reached, told
// before the GUI toolkit starts: without one the toolkit gives up with an
// abort and advice about reinstalling. Only the X platform, the default
// here, is checked; a platform chosen otherwise (offscreen, vnc) or a
// Wayland session is left to the toolkit.
//
// - The platform: a `-platform NAME` argument (or `--platform`), else
//   QT_QPA_PLATFORM, else X unless the session is a Wayland one
//   (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland"). Options after
//   ':' do not change the platform; a list of platforms (';') is left to
//   the toolkit.
// - The display: a `-display NAME` argument (or `--display`), else DISPLAY;
//   unset or empty means none.
// - A display that is set is reached by opening a connection to it and
//   closing it again.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::DisplayCheck {

// The value of an environment variable; none when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// Opens and closes a connection to an X display; none when that worked,
// else why not.
using Connect = std::function<std::optional<std::string>(const std::string& display)>;

// Where the toolkit is going: none when it will not use X, else the X
// display it will open (empty when none is named).
std::optional<std::string> xDisplay(const std::vector<std::string>& arguments,
                                    const Environment& environment);

// One line for the person when the display cannot be reached: what is
// missing and how to reach one. None when it can, or X is not used.
std::optional<std::string> problem(const std::vector<std::string>& arguments, const Environment& environment,
                                   const Connect& connect);

// The line for a display the toolkit failed to open after all.
std::string advice();

// The process's environment.
std::optional<std::string> processEnvironment(const char* name);
// A real connection to the X server (libxcb).
std::optional<std::string> connectToX(const std::string& display);

} // namespace corvane::DisplayCheck
