#include "core/arrange/TerminalActivity.hpp"
#include "core/arrange/WindowTitle.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(WindowTitle, ShortForm) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        // A spinner and its space, a command, a path and a size.
        {"◐ npm test — ~/src/web — 120×40", "npm test — ~/src/web"},
        {"✳︎ build — ~/src/x", "build — ~/src/x"}, // the symbol carries a variation selector
        {"⚡️ deploy — 80x24", "deploy"},
        {"• x", "x"},
        {"a — b — c", "a — b"},
        {"a — b — c — 80×24", "a — b"},
        {"  vim   —  notes.txt ", "vim — notes.txt"},
        // Only a size: nothing would be left.
        {"120×40", "120×40"},
        {"120x40", "120x40"},
        {"zsh — ١٢٠x٤٠", "zsh"}, // Unicode digits are numbers
        {"x — 12×", "x — 12×"},
        {"x — 12×40px", "x — 12×40px"},
        // Kept: letters, marks, numbers and the path or bracket characters.
        {"~/src — zsh", "~/src — zsh"},
        {"(venv) x", "(venv) x"},
        {"[1] job", "[1] job"},
        {"é x", "é x"},
        {"★x", "★x"},
        {"★", "★"},
        {" — ", " — "},
        {"", ""},
        // Only the first symbol of a part goes.
        {"★ ★ x — ◐ y", "★ x — y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTitle::short_(c.title), c.expected) << c.title;
}

TEST(TerminalActivity, BusyOnlyForSpinnersAndHourglasses) {
    struct Case {
        const char* title;
        bool busy;
    };
    const Case cases[] = {
        {"⏳ build", true},  {"build ⌛", true},       {"◐ npm", true},  {"x ◷", true},
        {"⠂ build", false}, {"✳︎ build", false}, {"build", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalActivity::isBusy(c.title), c.busy) << c.title;
}

} // namespace
} // namespace corvane
