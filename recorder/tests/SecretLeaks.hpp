#pragma once

// Secrets for the recorder's tests, and where the tests look for them: a
// text, the raw output with its sequences and controls taken out (what a
// reader of the bytes could piece together), and every screen a plain
// terminal shows while it plays the raw output.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "recorder/EmulatorScreen.hpp"

namespace corvane::testing {

struct TestSecret {
    std::string name;
    std::string text;    // the whole token
    std::size_t visible; // its prefix, which stays readable
    std::string body() const { return text.substr(visible); }
};

// Three kinds of token, long enough to be broken at any margin.
inline const std::vector<TestSecret>& testSecrets() {
    static const std::vector<TestSecret> secrets{
        {"anthropic", "sk-ant-api03-" + [] {
             std::string body;
             for (int k = 0; k < 9; ++k) body += "Ab3dEf7hIj";
             return body + "KLmn";
         }(), 7},
        {"github", "ghp_Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa", 4},
        {"aws", "AKIAQ7XP3LM9WK2RT5YB", 4},
    };
    return secrets;
}

// Keys with exactly the fewest body characters their kind takes: one
// character less is no key yet.
inline const std::vector<TestSecret>& shortestSecrets() {
    static const std::string body = "Q7XP3LM9WK2RT5YBZq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
    static const std::vector<TestSecret> secrets{
        {"aws", "AKIA" + body.substr(0, 16), 4},
        {"google", "AIza" + body.substr(10, 35), 4},
        {"github", "ghp_" + body.substr(16, 30), 4},
        {"slack", "xoxb-" + body.substr(20, 10), 5},
    };
    return secrets;
}

// Whether `span` consecutive characters of the secret's body stand in `text`.
inline bool showsPartOf(std::string_view text, const TestSecret& secret, std::size_t span = 5) {
    const std::string body = secret.body();
    for (std::size_t k = 0; k + span <= body.size(); ++k)
        if (text.find(std::string_view(body).substr(k, span)) != std::string_view::npos) return true;
    return false;
}

// Characters of the secret's body standing in the clear between two masks,
// as one the terminal drew again among masked ones does (`*\r9***` reads
// `*9***` without its controls): the text around the first such run, or ""
// when there is none.
inline std::string clearBetweenMasks(std::string_view text, const TestSecret& secret) {
    const std::string body = secret.body();
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '*') continue;
        std::size_t end = k + 1;
        while (end < text.size() && text[end] != '*' && body.find(text[end]) != std::string::npos)
            ++end;
        if (end > k + 1 && end < text.size() && text[end] == '*') {
            const std::size_t from = k < 20 ? 0 : k - 20;
            return std::string(text.substr(from, end + 20 - from));
        }
        k = end - 1;
    }
    return "";
}

// The bytes without escape sequences, control strings and control bytes.
inline std::string withoutControls(std::string_view raw) {
    std::string text;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const auto b = static_cast<std::uint8_t>(raw[k]);
        if (b == 0x1B && k + 1 < raw.size()) {
            const char kind = raw[++k];
            if (kind == '[') {
                while (k + 1 < raw.size() && !(raw[k + 1] >= 0x40 && raw[k + 1] <= 0x7E)) ++k;
                ++k;
            } else if (kind == ']' || kind == 'P') {
                while (k + 1 < raw.size() && raw[k + 1] != '\a' && raw[k + 1] != 0x1B) ++k;
            }
            continue;
        }
        if (b >= 0x20 && b != 0x7F) text += raw[k];
    }
    return text;
}

// What a plain terminal (one that masks nothing) of that size shows while
// it plays `raw`, looked at every `step` bytes and at the end: the first
// screen (scrollback included, rows run together) that shows part of the
// secret, or "" when none does.
inline std::string screenShowing(std::string_view raw, int cols, int rows, const TestSecret& secret,
                                 std::size_t step = 16) {
    EmulatorScreen screen(cols, rows, 2000, EmulatorScreen::Guard::on, EmulatorScreen::Secrets::shown);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(step, bytes.size() - at);
        screen.feed(bytes.subspan(at, n));
        at += n;
        std::string shown;
        const std::int64_t end = screen.firstVisibleRow() + screen.visibleRowCount();
        for (std::int64_t row = screen.firstAvailableRow(); row < end; ++row) shown += screen.row(row)->text;
        if (showsPartOf(shown, secret)) return shown;
    }
    return "";
}

// The output an asciicast export plays, in order.
inline std::string asciicastOutput(const std::string& cast) {
    std::string output;
    std::size_t start = cast.find('\n');
    while (start != std::string::npos && start + 1 < cast.size()) {
        const std::size_t end = cast.find('\n', start + 1);
        const nlohmann::json event = nlohmann::json::parse(cast.substr(start + 1, end - start - 1));
        if (event.at(1) == "o") output += event.at(2).get<std::string>();
        start = end;
    }
    return output;
}

} // namespace corvane::testing
