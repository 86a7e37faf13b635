#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// The `replay` command: runs a raw capture through the recorder's transcript
// pipeline and prints the lines, so transcript assembly can be examined
// without a live terminal.
namespace Replay {

inline constexpr const char* usage = "usage: corvane-rec replay <raw file> [--cols N] [--rows N] [--read N]\n";
inline constexpr int usageExitCode = 64;

// `arguments` are those after "replay": the raw file's path first, then the
// options --cols (80), --rows (24) and --read (bytes per piece, 4096)
// anywhere, each followed by a decimal integer. Prints the transcript on
// `out`, one line each, screen lines after "S| ", and returns 0; with no
// path, a file that cannot be read or a piece size below 1, prints the usage
// line on `err` and returns 64. The caller exits with the result.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace Replay

} // namespace corvane
