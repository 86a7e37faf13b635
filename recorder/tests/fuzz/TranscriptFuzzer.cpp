// libFuzzer target for the transcript processor: terminal output through the
// secret redactor, the control-sequence scanner, the engine's input guard,
// the engine and the emulator screen, into the transcript assembler. Built by
// the "fuzz" preset (clang, with the sanitizers):
//   cmake --preset fuzz && cmake --build --preset fuzz
//   build/fuzz/recorder/transcript_fuzzer -timeout=10 -dict=recorder/tests/fuzz/terminal.dict \
//       CORPUS recorder/tests/fuzz/regressions
// Every input it finds goes into regressions/, which the recorder's tests replay.

#include "recorder/tests/fuzz/TranscriptFuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvane::fuzz::runTranscriptInput(data, size);
    return 0;
}
