// Throughput of the recorder's transcript pipeline (secret masking, the
// sequence scanner, the emulator screen and the transcript assembler) on
// recorded output fed in 4 KiB reads, next to the terminal engine alone; and
// the pipeline's memory with a full scrollback. Figures are MB (10^6 bytes)
// per second of processor time of one thread.
//
//   transcript_bench [seconds per input, default 1] [only the inputs whose name holds this]

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ThreadTime.hpp"
#include "recorder/TranscriptProcessor.hpp"

namespace {

using corvane::TranscriptProcessor;
using corvane::bench::cpuSeconds;

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    const std::string s = corvane::bench::fileText(path);
    return {s.begin(), s.end()};
}

// Kilobytes of a "Vm…" line of /proc/self/status.
long statusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string(key).size() + 1, nullptr, 10);
    return -1;
}

// A full-screen program redrawing a 200 x 50 screen: cursor addressing,
// colours and erased line ends, a different number on every frame.
std::vector<std::uint8_t> fullScreenRedraws() {
    std::string out = "\x1b[?1049h";
    for (int frame = 0; frame < 200; ++frame) {
        out += "\x1b[H";
        for (int row = 0; row < 50; ++row) {
            out += "\x1b[" + std::to_string(row + 1) + ";1H\x1b[1;3" + std::to_string(row % 8) + "m";
            std::string text = " " + std::to_string(frame * 50 + row) + " process-" + std::to_string(row) + " ";
            while (text.size() < 150) text += "cpu 12.5% mem 3.1% ";
            out += text.substr(0, 150) + "\x1b[0m\x1b[K";
        }
    }
    out += "\x1b[?1049l";
    return {out.begin(), out.end()};
}

// A log followed on the alternate screen, as a pager following a file
// shows it: every line scrolls the screen, some in colour.
std::vector<std::uint8_t> alternateScreenLog() {
    std::string out = "\x1b[?1049h\x1b[24;1H";
    for (int line = 0; line < 20000; ++line) {
        out += "\r\n";
        if (line % 3 == 0) out += "\x1b[32m";
        out += "2026-12-17 12:00:" + std::to_string(line % 60) + " worker-" + std::to_string(line % 7) +
               " request " + std::to_string(line) + " handled in " + std::to_string(line % 97) + " ms";
        if (line % 3 == 0) out += "\x1b[0m";
    }
    out += "\x1b[?1049l";
    return {out.begin(), out.end()};
}

// A progress line drawn over again and again after a carriage return.
std::vector<std::uint8_t> progressLine() {
    std::string out;
    for (int step = 0; step < 40000; ++step)
        out += "\rdownloading layer-" + std::to_string(step / 1000) + " " + std::to_string(step % 1000 / 10) + "." +
               std::to_string(step % 10) + "% " + std::string(static_cast<std::size_t>(step % 1000 / 25), '#');
    out += "\r\n";
    return {out.begin(), out.end()};
}

// Insert- or delete-character storms: each row filled up with words, then a
// character inserted (and typed) or deleted at a time near its start, over
// and over, as a line editor in insert mode or a program deleting along a
// row does; each one moves the rest of the row.
std::vector<std::uint8_t> characterStorm(int cols, bool inserts) {
    std::string out;
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
    for (int line = 0; line < 16000 / cols + 1; ++line) {
        std::string text;
        while (static_cast<int>(text.size()) < cols) text += words;
        out += text.substr(0, static_cast<std::size_t>(cols)) + "\r\x1b[8C";
        for (int k = 0; k < cols - 10; ++k) {
            out += inserts ? "\x1b[@" : "\x1b[P";
            if (inserts) out += static_cast<char>('a' + k % 26);
        }
        out += "\r\n";
    }
    return {out.begin(), out.end()};
}

// Lines edited at columns spread over them: the cursor moved there, then
// four characters inserted and typed, or four deleted.
std::vector<std::uint8_t> spreadEdits(int cols, bool inserts) {
    std::string out;
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
    for (int line = 0; line < 200; ++line) {
        std::string text;
        while (static_cast<int>(text.size()) < cols - 1) text += words;
        out += text.substr(0, static_cast<std::size_t>(cols - 1));
        for (int edit = 0; edit < 60; ++edit) {
            const int col = (edit * 37 + line * 11) % (cols - 8);
            out += "\r";
            if (col > 0) out += "\x1b[" + std::to_string(col) + "C";
            out += inserts ? "\x1b[4@xyzw" : "\x1b[4P";
        }
        out += "\r\n";
    }
    return {out.begin(), out.end()};
}

// Lines of wide characters, as text in a language written with them shows.
std::vector<std::uint8_t> wideText() {
    std::string out;
    for (int line = 0; line < 4000; ++line) {
        for (int k = 0; k < 30; ++k) out += (k + line) % 5 == 0 ? "\xE5\x90\x8D" : "\xE6\x96\x87";
        out += " " + std::to_string(line) + "\r\n";
    }
    return {out.begin(), out.end()};
}

// Feeds the bytes again and again in pieces of 4096 (what one read of the
// terminal gives) for about `seconds`; returns MB/s (10^6 bytes).
double throughput(const std::vector<std::uint8_t>& input, int cols, int rows, double seconds) {
    TranscriptProcessor processor(cols, rows);
    std::vector<std::uint8_t> piece;
    std::size_t total = 0;
    double time = 0;
    const double start = cpuSeconds();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (std::size_t at = 0; at < input.size(); at += 4096) {
            piece.assign(input.begin() + static_cast<std::ptrdiff_t>(at),
                         input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 4096)));
            time += 0.001;
            processor.consume(piece, time);
            total += piece.size();
        }
        elapsed = cpuSeconds() - start;
    }
    return static_cast<double>(total) / elapsed / 1e6;
}

// The engine alone, with callbacks that do nothing: the ceiling for the
// whole pipeline.
double engineAlone(const std::vector<std::uint8_t>& input, int cols, int rows, double seconds) {
    VTerm* vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    static const VTermStateCallbacks callbacks = {
        [](VTermGlyphInfo*, VTermPos, void*) { return 1; },
        [](VTermPos, VTermPos, int, void*) { return 1; },
        [](VTermRect, int, int, void*) { return 1; },
        [](VTermRect, VTermRect, void*) { return 1; },
        [](VTermRect, int, void*) { return 1; },
        [](void*) { return 1; },
        [](VTermAttr, VTermValue*, void*) { return 1; },
        [](VTermProp, VTermValue*, void*) { return 1; },
        [](void*) { return 1; },
        [](int, int, VTermPos*, void*) { return 1; },
        [](int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; },
    };
    VTermState* state = vterm_obtain_state(vt);
    vterm_state_set_callbacks(state, &callbacks, nullptr);
    vterm_state_reset(state, 1);
    std::size_t total = 0;
    const double start = cpuSeconds();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (std::size_t at = 0; at < input.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, input.size() - at);
            vterm_input_write(vt, reinterpret_cast<const char*>(input.data() + at), n);
            total += n;
        }
        elapsed = cpuSeconds() - start;
    }
    vterm_free(vt);
    return static_cast<double>(total) / elapsed / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::string only = argc > 2 ? argv[2] : "";

    // Memory first, while the process is small: 25000 full rows of 200
    // columns leave 20000 in the scrollback.
    if (only.empty()) {
        const long before = statusKiB("VmRSS:");
        TranscriptProcessor processor(200, 50);
        std::string row;
        for (int k = 0; k < 200; ++k) row += static_cast<char>('!' + (k * 7) % 90);
        std::vector<std::uint8_t> piece;
        for (int line = 0; line < 25000; ++line) {
            std::string text = std::to_string(line) + row.substr(std::to_string(line).size()) + "\r\n";
            piece.assign(text.begin(), text.end());
            processor.consume(piece, line * 0.001);
        }
        const long after = statusKiB("VmRSS:");
        std::printf("scrollback %lld rows of 200 columns: resident %.1f MiB (grew %.1f MiB), peak %.1f MiB\n",
                    static_cast<long long>(processor.screen.firstVisibleRow() - processor.screen.firstAvailableRow()),
                    after / 1024.0, (after - before) / 1024.0, statusKiB("VmHWM:") / 1024.0);
    }

    const std::string folder = std::string(CORVANE_TESTDATA_DIR) + "/lzfse/";
    struct Input {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int cols;
        int rows;
    };
    std::vector<Input> inputs = {
        {"ansi-log-full.raw (coloured build log)", fileBytes(folder + "ansi-log-full.raw"), 80, 24},
        {"listing-large.raw (long listing)", fileBytes(folder + "listing-large.raw"), 80, 24},
        {"same-100000.raw (one byte repeated)", fileBytes(folder + "same-100000.raw"), 80, 24},
        {"random-65536.raw (random bytes)", fileBytes(folder + "random-65536.raw"), 80, 24},
        {"full-screen redraws 200x50 (generated)", fullScreenRedraws(), 200, 50},
        {"log on the alternate screen (generated)", alternateScreenLog(), 80, 24},
        {"progress line drawn over (generated)", progressLine(), 80, 24},
        {"wide characters (generated)", wideText(), 80, 24},
        {"insert-character storm 80 columns", characterStorm(80, true), 80, 24},
        {"delete-character storm 80 columns", characterStorm(80, false), 80, 24},
        {"insert-character storm 1000 columns", characterStorm(1000, true), 1000, 50},
        {"delete-character storm 1000 columns", characterStorm(1000, false), 1000, 50},
        {"edits spread over rows, inserts 80 columns", spreadEdits(80, true), 80, 24},
        {"edits spread over rows, deletes 80 columns", spreadEdits(80, false), 80, 24},
    };
    for (const Input& input : inputs) {
        if (input.name.find(only) == std::string::npos) continue;
        if (input.bytes.empty()) {
            std::printf("%-42s missing\n", input.name.c_str());
            continue;
        }
        std::printf("%-42s %8.2f MB/s   (engine alone %6.2f MB/s)\n", input.name.c_str(),
                    throughput(input.bytes, input.cols, input.rows, seconds),
                    engineAlone(input.bytes, input.cols, input.rows, seconds));
    }
    return 0;
}
