// What the recorder's following of possible keys (a key's prefix with a body
// still too short) costs and masks, through the transcript pipeline in the
// pieces the history writer takes:
//
//   crafted output  `ghp_` and 20 letters, a cursor left and one more letter,
//                   again and again without a line feed, at 80, 300 and 1000
//                   columns (50 rows) in pieces of 512 KiB; the same with
//                   `xyz_`, which begins no key, beside it. Peak resident
//                   memory and processor time of a process that does only
//                   that: what is kept for following must stay bounded
//                   whatever the output and the width.
//   dense logs      lines with words that begin like keys (`sk-learn`,
//                   `hf_hub_download`) and no key, in pieces of 4, 16, 64
//                   and 512 KiB: how many lines and raw bytes come out
//                   masked, which must be none, wherever a piece ends.
//
//   possible_key_bench [megabytes of crafted output, default 2.5]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "recorder/TranscriptProcessor.hpp"

namespace {

using corvane::TranscriptProcessor;

std::string crafted(const std::string& prefix, std::size_t bytes) {
    std::mt19937 random(11);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    while (out.size() < bytes) {
        out += prefix;
        for (int k = 0; k < 20; ++k) out += letters[random() % letters.size()];
        out += "\x1b[D";
        out += letters[random() % letters.size()];
    }
    return out;
}

std::string denseLog(bool huggingFace, std::size_t bytes) {
    std::string out;
    for (int k = 0; out.size() < bytes; ++k) {
        if (huggingFace)
            out += "w" + std::to_string(k) + " = hf_hub_download(repo_id='org/model-" +
                   std::to_string(k % 97) + "', filename='x.bin')\r\n";
        else
            out += "2024-05-01 12:00:" + std::to_string(10 + k % 50) + " INFO fitting sk-learn model run " +
                   std::to_string(k) + " with alpha=0." + std::to_string(k % 7) + "\r\n";
    }
    return out;
}

// The output through a processor in pieces, kept as the history writer
// keeps it (the masks it hands back applied); the lines it gives.
struct Outcome {
    std::string raw;
    std::vector<std::string> lines;
};

Outcome run(const std::string& output, int cols, int rows, std::size_t piece) {
    TranscriptProcessor processor(cols, rows);
    Outcome outcome;
    const auto keep = [&](std::vector<corvane::TranscriptAssembler::Line>&& lines) {
        for (auto& line : lines) outcome.lines.push_back(std::move(line.text));
    };
    for (std::size_t at = 0; at < output.size(); at += piece) {
        const std::size_t end = std::min(output.size(), at + piece);
        std::vector<std::uint8_t> chunk(output.begin() + static_cast<std::ptrdiff_t>(at),
                                        output.begin() + static_cast<std::ptrdiff_t>(end));
        keep(processor.consume(chunk, 0));
        std::string& raw = outcome.raw;
        const std::size_t late =
            std::min(static_cast<std::size_t>(processor.lastRetroactiveMask), raw.size());
        std::fill(raw.end() - static_cast<std::ptrdiff_t>(late), raw.end(), '*');
        for (const auto& mask : processor.earlierMasks)
            if (raw[mask.offset] == static_cast<char>(mask.byte)) raw[mask.offset] = '*';
        raw.append(chunk.begin(), chunk.end());
    }
    keep(processor.assembler.finish(processor.screen));
    return outcome;
}

// Runs `work` in a child process: its peak resident memory (MB) and
// processor time (s).
template <typename Work> std::pair<double, double> measured(Work work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {static_cast<double>(usage.ru_maxrss) / 1024.0, cpu};
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 2.5;
    const auto bytes = static_cast<std::size_t>(std::max(0.1, megabytes) * 1e6);
    std::printf("crafted output, %.1f MB in pieces of 512 KiB, 50 rows: peak resident MB, processor s\n",
                static_cast<double>(bytes) / 1e6);
    for (const int cols : {80, 300, 1000}) {
        std::printf("  %4d columns:", cols);
        for (const char* prefix : {"ghp_", "xyz_"}) {
            const auto [peak, cpu] = measured([&] {
                const std::string output = crafted(prefix, bytes);
                run(output, cols, 50, 0x80000);
            });
            std::printf("  %s %7.1f MB %6.2f s", prefix, peak, cpu);
        }
        std::printf("\n");
    }
    std::printf("dense logs without keys, 2 MB at 80 x 24: lines masked, raw bytes masked\n");
    for (const bool huggingFace : {false, true}) {
        const std::string output = denseLog(huggingFace, 2000000);
        std::printf("  %-16s", huggingFace ? "hf_hub_download" : "sk-learn");
        constexpr std::size_t pieces[] = {0x1000, 0x4000, 0x10000, 0x80000};
        for (const std::size_t piece : pieces) {
            const Outcome outcome = run(output, 80, 24, piece);
            const auto masks = [](const std::string& line) { return line.find('*') != std::string::npos; };
            const auto lines = std::count_if(outcome.lines.begin(), outcome.lines.end(), masks);
            const auto masked = std::count(outcome.raw.begin(), outcome.raw.end(), '*');
            std::printf("  %3zu KiB: %ld, %ld", piece / 1024, static_cast<long>(lines),
                        static_cast<long>(masked));
        }
        std::printf("\n");
    }
    return 0;
}
