// Helpers for tests of document types: decoding a text, and damaging a
// known-good document at random to check that reading never crashes.
#pragma once

#include "core/base/JsonCoding.hpp"
#include "core/base/JsonReader.hpp"
#include "core/base/JsonWriter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace corvane::testing {

template <class T> T decode(std::string_view text) { return JsonReader(parseJSON(text)).decode<T>(); }

// Erases, inserts and overwrites a few bytes of `golden` thousands of times:
// each damaged text must either fail with a decoding error or give a value
// that can be written again.
template <class T> void expectDamagedDocumentsReadOrFail(const std::string& golden, unsigned seed) {
    std::mt19937 random(seed);
    const char alphabet[] = "{}[]\",:0123456789.-e nultrfa\\";
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = golden;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0:
                damaged.erase(at, 1 + random() % 8);
                break;
            case 1:
                damaged.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                break;
            default:
                damaged[at] = static_cast<char>(random() % 256);
                break;
            }
            if (damaged.empty()) damaged = "{";
        }
        try {
            const auto value = decode<T>(damaged);
            EXPECT_NO_THROW(writeJSON(toJSON(value)));
        } catch (const JsonDecodingError&) {
        }
    }
}

} // namespace corvane::testing
