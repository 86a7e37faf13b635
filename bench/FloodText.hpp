#pragma once

// The text the recorder's benchmarks flood a terminal with: build and
// compiler style output with colours, listings and long lines, one "\n" per
// line. The same length gives the same text.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace corvane::bench {

inline std::string floodText(std::size_t bytes) {
    std::mt19937 random(7);
    const char* words[] = {"build", "src", "core", "history", "warning", "error", "note", "object", "linking",
                           "test", "passed", "failed", "vector", "string", "include", "main", "0x7ffd", "done"};
    std::string text;
    std::string line;
    while (text.size() < bytes) {
        line.clear();
        switch (random() % 4) {
        case 0: line = "\x1b[1m\x1b[32m[" + std::to_string(random() % 999) + "/999]\x1b[0m Building CXX object "; break;
        case 1: line = "\x1b[01;34mdrwxr-xr-x\x1b[0m  2 user user 4096 "; break;
        case 2: line = "src/core/file.cpp:" + std::to_string(random() % 900) + ": \x1b[35mwarning:\x1b[0m "; break;
        default: break;
        }
        const int count = 4 + static_cast<int>(random() % 18);
        for (int k = 0; k < count; ++k) line += std::string(words[random() % std::size(words)]) + " ";
        line += "\n";
        text += line;
    }
    return text;
}

// The text as a terminal shows it: every line feed as CR LF.
inline std::string asShown(const std::string& text) {
    std::string shown;
    shown.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

} // namespace corvane::bench
