#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/history/ControlSequenceScanner.hpp"
#include "core/history/SecretRedactor.hpp"
#include "core/history/TranscriptAssembler.hpp"
#include "recorder/EmulatorScreen.hpp"

namespace corvane {

// Turns a terminal's raw output into transcript lines: masks secrets in
// place, finds the sequences that destroy rows, feeds the emulator in slices
// and collects the lines that became final. One thread owns it.
class TranscriptProcessor {
public:
    static constexpr std::size_t feedSlice = 16384;
    static constexpr std::int64_t rememberRows = 20000;

    explicit TranscriptProcessor(int cols, int rows, EmulatorScreen::Guard guard = EmulatorScreen::Guard::on);

    // Masks secrets in `chunk` (in place) and returns the lines that became
    // final. `time` is in seconds since the session started. Sets
    // `lastRetroactiveMask` and may set `droppedRows`.
    std::vector<TranscriptAssembler::Line> consume(std::span<std::uint8_t> chunk, double time);

    EmulatorScreen screen;
    TranscriptAssembler assembler{rememberRows};
    ControlSequenceScanner scanner;
    SecretRedactor redactor;
    // Bytes at the end of earlier output that the last chunk showed to be
    // part of a secret: the owner masks them in what it keeps.
    std::int64_t lastRetroactiveMask = 0;
    // Rows left the scrollback before they could be read; the owner clears it.
    bool droppedRows = false;

private:
    void feed(std::span<const std::uint8_t> bytes, std::vector<TranscriptAssembler::Line>& lines);
    void collect(std::vector<TranscriptAssembler::Line>& lines);
};

} // namespace corvane
