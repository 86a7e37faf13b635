/*
 * Checks PathText's splitting and home abbreviation on plain strings, one table of cases for each
 * test.
 */
#include "core/history/PathText.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PathTextTest, LastComponentAndFolder) {
    struct Case {
        const char* path;
        const char* last;
        const char* folder;
    };
    // Trailing slashes don't count and a run of slashes acts as one: `/tmp//` splits into `tmp`
    // and `/`. The root is its own last component and folder, and a bare name has an empty folder,
    // not a dot.
    const Case cases[] = {
        {"/usr/bin/vim", "vim", "/usr/bin"},
        {"/tmp/lock/", "lock", "/tmp"},
        {"/tmp//", "tmp", "/"},
        {"/tmp", "tmp", "/"},
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"cli.js", "cli.js", ""},
        {"claude-code/cli.js", "cli.js", "claude-code"},
        {"a//b", "b", "a"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathText::lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(PathText::deletingLastComponent(c.path), c.folder) << c.path;
    }
}

TEST(PathTextTest, AbbreviatingHome) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    };
    // Home matches whole components only, so `/home/bobby` stays as it is. An empty home or `/`
    // abbreviates nothing.
    const Case cases[] = {
        {"/home/bob", "/home/bob", "~"},
        {"/home/bob/", "/home/bob", "~"},
        {"/home/bob/.zshrc", "/home/bob", "~/.zshrc"},
        {"/home/bob/.zshrc", "/home/bob/", "~/.zshrc"},
        {"/home/bobby/.zshrc", "/home/bob", "/home/bobby/.zshrc"},
        {"/etc/zshrc", "/home/bob", "/etc/zshrc"},
        {"/etc/zshrc", "", "/etc/zshrc"},
        {"/etc/zshrc", "/", "/etc/zshrc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathText::abbreviatingHome(c.path, c.home), c.expected) << c.path;
}

} // namespace
} // namespace corvane
