#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/history/ControlSequenceScanner.hpp"
#include "core/history/SecretRedactor.hpp"
#include "core/history/TranscriptAssembler.hpp"
#include "recorder/EmulatorScreen.hpp"
#include "recorder/GapMarkers.hpp"

namespace corvane {

// Turns a terminal's raw output into transcript lines: masks secrets in
// place, finds the sequences that destroy rows, feeds the emulator in slices
// and collects the lines that became final. One thread owns it.
//
// Secrets are masked twice: in the bytes as they come (a secret written out
// in one piece), and in what the screen shows (a secret drawn with anything
// between its characters, or broken over rows): the bytes that drew those
// are masked in the chunk, or handed to the owner when they came earlier.
// What the bytes' redactor masks is learned as the session's secrets
// (`KnownSecrets.hpp`) before the screen reads the chunk, as the screen
// learns what its own reading masks.
// The screen is read before each sequence that destroys rows, in the middle
// of the output, and once the chunk is in, at rest; rows held for a possible
// key that reading decided are collected with the chunk's lines.
class TranscriptProcessor {
public:
    static constexpr std::size_t feedSlice = 16384;
    // The marker line where rows left the scrollback before they were read.
    static constexpr std::string_view tooFastMarker = GapMarkers::tooFast;
    static constexpr std::int64_t rememberRows = 20000;

    explicit TranscriptProcessor(int cols, int rows, EmulatorScreen::Guard guard = EmulatorScreen::Guard::on,
                                 EmulatorScreen::Secrets secrets = EmulatorScreen::Secrets::masked);

    // Masks secrets in `chunk` (in place) and returns the lines that became
    // final. `time` is in seconds since the session started. Sets
    // `lastRetroactiveMask` and `earlierMasks` and may set `droppedRows`.
    std::vector<TranscriptAssembler::Line> consume(std::span<std::uint8_t> chunk, double time);

    EmulatorScreen screen;
    TranscriptAssembler assembler{rememberRows};
    ControlSequenceScanner scanner;
    SecretRedactor redactor;
    // Bytes at the end of earlier output that the last chunk showed to be
    // part of a secret: the owner masks them in what it keeps.
    std::int64_t lastRetroactiveMask = 0;
    // Bytes before the last chunk (by their offset in the output, as
    // `screen.fed()` counts) that drew a secret the screen shows: the owner
    // masks those it still keeps, each only where it still is that byte.
    std::vector<EmulatorScreen::MaskedByte> earlierMasks;
    // Rows left the scrollback before they could be read (a marker stands
    // in their place in the lines); the owner clears it.
    bool droppedRows = false;

    // The output may end inside a secret whose body is still too short: in
    // the bytes as they came, or at the cursor on the screen.
    bool mightBeInsideSecret() const { return redactor.mightBeInsideSecret() || screen.possibleSecretFrom(); }

    // The lines of rows that left the screen, with the marker first where
    // rows were lost.
    void collect(std::vector<TranscriptAssembler::Line>& lines);

private:
    // Learns what the redactor masked in the chunk as it came (`unmasked_`),
    // and at the end of the chunk before it (`unmaskedTail_`).
    void learnMasked(std::span<const std::uint8_t> chunk);
    void feed(std::span<const std::uint8_t> bytes, std::vector<TranscriptAssembler::Line>& lines);
    // Masks the bytes of the chunk that drew a secret; keeps the earlier ones.
    void maskDrawn(std::span<std::uint8_t> chunk);

    std::vector<std::uint8_t> unmasked_;
    std::vector<std::uint8_t> unmaskedTail_;
    KnownSecrets::Capture captured_;
};

} // namespace corvane
