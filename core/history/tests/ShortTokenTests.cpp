#include "core/history/SecretRedactor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ShortToken = SecretRedactor::ShortToken;

std::vector<ShortToken> shortTokens(const std::string& text) {
    std::vector<ShortToken> tokens;
    SecretRedactor::findShortTokens(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    tokens);
    return tokens;
}

// A body of `length` bytes that every class takes.
std::string body(std::size_t length) {
    std::string out;
    while (out.size() < length) out += "Q7XP3LM9WK2RT5YB";
    return out.substr(0, length);
}

// Every prefix with one body byte too few is a short token where a token
// may start; with enough, it is a token and no short one.
TEST(ShortTokenTest, EveryPatternOneShortOfItsMinimum) {
    for (const auto& pattern : SecretRedactor::patterns) {
        SCOPED_TRACE(std::string(pattern.prefix));
        const std::string prefix(pattern.prefix);
        const auto minimum = static_cast<std::size_t>(pattern.minimum);
        const std::size_t at = 4;
        const std::vector<ShortToken> found = shortTokens("key " + prefix + body(minimum - 1) + " end");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], (ShortToken{at, at + prefix.size(), at + prefix.size() + minimum - 1}));
        EXPECT_TRUE(shortTokens("key " + prefix + body(minimum) + " end").empty());
        EXPECT_TRUE(shortTokens("key_" + prefix + body(minimum - 1)).empty());
    }
}

TEST(ShortTokenTest, Shapes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ShortToken> tokens;
    };
    const std::vector<Case> cases{
        {"nothing", "ls -la /tmp", {}},
        {"a prefix alone at the end", "echo ghp_", {{5, 9, 9}}},
        {"the longest prefix that stands", "sk-ant-abc", {{0, 7, 10}}},
        {"a shorter prefix when the longer does not stand", "sk-an", {{0, 3, 5}}},
        {"the body ends at a byte of another class", "AKIA12x34", {{0, 4, 6}}},
        {"masks count as body", "ghp_" + std::string(29, '*'), {{0, 4, 33}}},
        {"masks make a token", "ghp_" + std::string(30, '*'), {}},
        {"after a token", "ghp_" + body(36) + " AKIA12", {{41, 45, 47}}},
        {"two", "AKIA1 hf_x", {{0, 4, 5}, {6, 9, 10}}},
        {"not inside a word", "myghp_abc", {}},
        {"after an escape written as text", "a\\nghp_abc", {{3, 7, 10}}},
        {"after a URL escape", "x%3Dsk-ab", {{4, 7, 9}}},
        {"not after a word that only looks like an escape", "\\qghp_abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortTokens(c.text), c.tokens);
    }
}

} // namespace
} // namespace corvane
