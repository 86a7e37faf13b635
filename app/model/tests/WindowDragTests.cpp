/*
 * Pins down the text form in which windows, closed windows and layouts are dragged. Tables of
 * inputs and expected results cover parsing and the splitting of bundled texts. The last test goes
 * the other way, from built values to text and back, so that writer and parser stay in step.
 */
#include "app/model/WindowDrag.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

const std::string upperID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Dereferenced during static initialisation, so the text must be a valid UUID; it is defined above
// in the same file and therefore initialised first.
const Uuid savedID = *Uuid::fromString(upperID);

TEST(WindowDrag, ParsesEachPayloadTextExactly) {
    struct Case {
        std::string text;
        // No value stands for a text the parser refuses.
        std::optional<WindowDrag> expected;
    };
    // Window numbers are unsigned 32-bit decimals: 4294967295 is accepted and 4294967296 is
    // refused instead of wrapping to 0. A sign is allowed as long as the value fits, so +7 and -0
    // pass and -1 fails. The text after the closed prefix is taken as it stands, even empty or
    // with a trailing space. Preset names must match in letter case, while a saved ID may be lower
    // case but needs its hyphens.
    const std::vector<Case> cases = {
        {"corvane-window:101", WindowDrag::open(101)},
        {"corvane-window:000101", WindowDrag::open(101)},
        {"corvane-window:+7", WindowDrag::open(7)},
        {"corvane-window:-0", WindowDrag::open(0)},
        {"corvane-window:4294967295", WindowDrag::open(4294967295u)},
        {"corvane-window:4294967296", std::nullopt},
        {"corvane-window:99999999999999999999999", std::nullopt},
        {"corvane-window:-1", std::nullopt},
        {"corvane-window:", std::nullopt},
        {"corvane-window:+", std::nullopt},
        {"corvane-window:12a", std::nullopt},
        {"corvane-window: 12", std::nullopt},
        {"corvane-window:12 ", std::nullopt},
        {" corvane-window:12", std::nullopt},
        {"Corvane-window:12", std::nullopt},
        {"corvane-closed:recent:" + upperID, WindowDrag::closed("recent:" + upperID)},
        {"corvane-closed:", WindowDrag::closed("")},
        {"corvane-closed:minimized:7 ", WindowDrag::closed("minimized:7 ")},
        {"corvane-layout:preset:autoGrid", WindowDrag::layout(ProjectLayout::preset(LayoutPreset::autoGrid))},
        {"corvane-layout:preset:mainStack",
         WindowDrag::layout(ProjectLayout::preset(LayoutPreset::mainStack))},
        {"corvane-layout:preset:columns ", std::nullopt},
        {"corvane-layout:preset:Columns", std::nullopt},
        {"corvane-layout:preset:spiral", std::nullopt},
        {"corvane-layout:saved:" + upperID, WindowDrag::layout(ProjectLayout::saved(savedID))},
        {"corvane-layout:saved:e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
         WindowDrag::layout(ProjectLayout::saved(savedID))},
        {"corvane-layout:saved:E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt},
        {"corvane-layout:saved:" + upperID.substr(0, 35), std::nullopt},
        {"corvane-layout:columns", std::nullopt},
        {"corvane-layout:", std::nullopt},
        {"", std::nullopt},
        {"window:101", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowDrag::parse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(WindowDrag, UnbundleCutsAtLineFeedsOnly) {
    using Texts = std::vector<std::string>;
    struct Case {
        Texts texts;
        Texts expected;
    };
    // Empty pieces are dropped, while order, duplicates and spaces are kept. A carriage return
    // with its line feed counts as one unit that does not cut: in "a\r\n\nb" only the second line
    // feed does, which leaves "a\r\n" and "b".
    const std::vector<Case> cases = {
        {{"corvane-window:1\n"}, {"corvane-window:1"}},
        {{"\ncorvane-window:1\n\ncorvane-window:2\n"}, {"corvane-window:1", "corvane-window:2"}},
        {{"corvane-window:1\ncorvane-window:1"}, {"corvane-window:1", "corvane-window:1"}},
        {{"corvane-window:1\ncorvane-closed:recent:X", "", "corvane-window:3"},
         {"corvane-window:1", "corvane-closed:recent:X", "corvane-window:3"}},
        {{"corvane-window:1\r\ncorvane-window:2"}, {"corvane-window:1\r\ncorvane-window:2"}},
        {{"a\r\n\nb"}, {"a\r\n", "b"}},
        {{" corvane-window:1 \n"}, {" corvane-window:1 "}},
        {{"", "\n\n"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowDrag::unbundle(c.texts), c.expected);
    // The uncut text has characters after the first number, so the parser refuses it whole and not
    // even window 1 comes through.
    EXPECT_EQ(WindowDrag::parse(WindowDrag::unbundle({"corvane-window:1\r\ncorvane-window:2"}).front()),
              std::nullopt);
}

TEST(WindowDrag, EveryBuiltPayloadReadsBackAsItsValue) {
    std::vector<WindowDrag> values = {WindowDrag::open(0), WindowDrag::open(4242),
                                      WindowDrag::closed("member:" + upperID),
                                      WindowDrag::layout(ProjectLayout::saved(savedID))};
    // Taken from the full list of presets, so a preset added there is tested too.
    for (LayoutPreset preset : LayoutPreset::allCases())
        values.push_back(WindowDrag::layout(ProjectLayout::preset(preset)));
    for (const auto& value : values)
        EXPECT_EQ(WindowDrag::parse(value.text()), value) << value.text();
    // Fixed texts, because the round trip above would still pass if writer and parser changed
    // together.
    EXPECT_EQ(WindowDrag::payload(ProjectLayout::preset(LayoutPreset::rows)), "corvane-layout:preset:rows");
    EXPECT_EQ(WindowDrag::payload(ProjectLayout::saved(savedID)), "corvane-layout:saved:" + upperID);
}

} // namespace
} // namespace corvane
