#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Recognises the lines a program prints again after clearing the screen: the
// normalized text of recently accepted lines is kept as one stream, and after
// a wipe lines that occur in it in order are refused.
struct ReprintFilter {
    std::string stream;                  // accepted lines, each followed by one space
    std::int64_t maxStream = 2000000;    // size at which the stream is cut to half
    bool isReprinting = false;
    double reprintStartedAt = 0;         // the assembler's clock when reprint mode began
    std::int64_t cursor = 0;             // stream position after the last matched reprint

    // Whether the line is new (true) or a reprint (false); remembers new lines.
    bool accept(std::string_view line);

    // Runs of spaces and tabs become one space, leading and trailing runs go,
    // and ill-formed UTF-8 is replaced.
    static std::string normalize(std::string_view text);
    // Whether the text holds a letter or a digit of any script.
    static bool hasContent(std::string_view text);
    // Appends the normalized text to `out` (as `normalize` gives it, before
    // any repair); true when it holds a byte outside ASCII.
    static bool appendNormalized(std::string& out, std::string_view text);
    // The first position at or after `from` where `needle` occurs in `stream`.
    static std::optional<std::int64_t> find(std::string_view needle, std::string_view stream, std::int64_t from);

private:
    // Adds a line's normalized text and a space to the stream, cut to half
    // when full; an empty text adds nothing.
    void remember(std::string_view line);
};

} // namespace corvane
