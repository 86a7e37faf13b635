#pragma once

// One input of the transcript processor's fuzz target, shared by the target
// and by the test that replays the inputs it found. An input is four header
// bytes and the terminal output:
//   [0] columns: 2 + value % 160
//   [1] rows: 1 + value % 60
//   [2] piece size: the whole output as one piece when 0, else that many bytes
//   [3] bit 0: resize the screen after every other piece; bit 1: sample the
//       alternate screen after every piece, as replay does
// Whatever the output, processing ends, and every line is valid UTF-8.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/Unicode.hpp"
#include "recorder/TranscriptProcessor.hpp"

namespace corvane::fuzz {

inline void checkLines(const std::vector<TranscriptAssembler::Line>& lines) {
    for (const TranscriptAssembler::Line& line : lines)
        if (!isValidUtf8(line.text)) std::abort();
}

inline void runTranscriptInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    const int cols = 2 + data[0] % 160;
    const int rows = 1 + data[1] % 60;
    const std::size_t pieceSize = data[2] == 0 ? size : data[2];
    const bool resizes = (data[3] & 1) != 0;
    const bool samples = (data[3] & 2) != 0;
    data += 4;
    size -= 4;

    TranscriptProcessor processor(cols, rows);
    std::vector<std::uint8_t> piece;
    std::size_t done = 0;
    for (std::size_t index = 0; done < size; ++index) {
        const std::size_t n = std::min(pieceSize, size - done);
        piece.assign(data + done, data + done + n);
        done += n;
        checkLines(processor.consume(piece, static_cast<double>(done) / 1000000.0));
        if (samples && processor.screen.isAlternateScreen())
            checkLines(processor.assembler.snapshotAlternateScreen(processor.screen));
        // Narrower and shorter, then back: rows leave for the scrollback and
        // wide characters are cut at the edge.
        if (resizes && index % 2 == 0)
            processor.screen.resize(std::max(2, cols - 1 - piece.front() % 8), std::max(1, rows - piece.back() % 4));
        else if (resizes)
            processor.screen.resize(cols, rows);
    }
    checkLines(processor.assembler.finish(processor.screen));
}

} // namespace corvane::fuzz
