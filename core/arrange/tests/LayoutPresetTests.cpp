/*
 * Pins down what the layout presets and their options promise to callers: fixed texts in a fixed
 * order, thumbnails as fractions of a unit square, and JSON that is read strictly and written in
 * one exact form. Texts and JSON are compared literally, so a renamed raw value or a reordered key
 * fails here.
 */
#include "core/arrange/LayoutOptions.hpp"
#include "core/arrange/LayoutPreset.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace corvane {
namespace {

TEST(LayoutPreset, CasesInOrderWithTheirTexts) {
    const auto& all = LayoutPreset::allCases();
    ASSERT_EQ(all.size(), 4u);
    const char* raw[] = {"autoGrid", "columns", "rows", "mainStack"};
    const char* titles[] = {"Auto Grid", "Columns", "Rows", "Main + Stack"};
    const char* symbols[] = {"square.grid.2x2", "rectangle.split.3x1", "rectangle.split.1x2", "rectangle.split.2x1"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rawValue(), raw[i]);
        EXPECT_EQ(all[i].id(), raw[i]);
        EXPECT_EQ(all[i].title(), titles[i]);
        EXPECT_EQ(all[i].symbolName(), symbols[i]);
        EXPECT_EQ(LayoutPreset::fromRawValue(raw[i]), all[i]);
    }
    // Matching is exact: case, a leading space and the empty string all count. "Columns" is a
    // title, not a raw value, so it fails too.
    for (const char* bad : {"MainStack", "Columns", "grid", "", " rows"}) EXPECT_FALSE(LayoutPreset::fromRawValue(bad));
    // Usable as keys, one per case.
    EXPECT_EQ(std::unordered_set<LayoutPreset>(all.begin(), all.end()).size(), 4u);
}

TEST(LayoutPreset, ThumbnailFrames) {
    const auto one = LayoutPreset::columns.thumbnailFrames(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Rect(0, 0, 1, 1));
    // Counts below 1 are drawn as a single window.
    EXPECT_EQ(LayoutPreset::mainStack.thumbnailFrames(0), LayoutPreset::mainStack.thumbnailFrames(1));
    EXPECT_EQ(LayoutPreset::rows.thumbnailFrames(-3), LayoutPreset::rows.thumbnailFrames(1));
    // Gap 40 in 1600 points: (1600 - 40) / 2 = 780 wide each.
    const auto two = LayoutPreset::columns.thumbnailFrames(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], Rect(0, 0, 780.0 / 1600, 1));
    // The second column starts after the first and the gap, at 780 + 40 = 820.
    EXPECT_EQ(two[1], Rect(820.0 / 1600, 0, 780.0 / 1600, 1));
    const auto stack = LayoutPreset::mainStack.thumbnailFrames(3);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], Rect(0, 0, 936.0 / 1600, 1)); // round(1560 * 0.6)
    // Beside the main window 1560 - 936 = 624 is left, starting at 936 + 40 = 976. Two stacked
    // windows share 1000 - 40, so each is 480 high and the lower one starts at 520.
    EXPECT_EQ(stack[2], Rect(976.0 / 1600, 520.0 / 1000, 624.0 / 1600, 480.0 / 1000));
    EXPECT_EQ(LayoutPreset::autoGrid.thumbnailFrames(7).size(), 7u);
}

TEST(LayoutOptions, StrictJSON) {
    const auto decode = [](const char* text) { return JsonReader(parseJSON(text)).decode<LayoutOptions>(); };
    EXPECT_EQ(decode(R"({"gap": 4, "padding": 0, "mainRatio": 0.5})"), (LayoutOptions{4, 0, 0.5}));
    // No key falls back to its default, and a number given as text is not converted.
    for (const char* bad : {R"({"gap": 4, "padding": 0})", R"({"gap": 4, "padding": 0, "mainRatio": "0.5"})",
                            R"({"gap": 4, "padding": null, "mainRatio": 0.5})", "[]", "8"})
        EXPECT_THROW(decode(bad), JsonDecodingError) << bad;
    const LayoutOptions d = LayoutOptions::default_();
    EXPECT_EQ(d, (LayoutOptions{8, 8, 0.6}));
    // Keys come out in alphabetical order and whole numbers without a decimal point.
    EXPECT_EQ(writeJSON(toJSON(d)), "{\n  \"gap\" : 8,\n  \"mainRatio\" : 0.6,\n  \"padding\" : 8\n}");
    EXPECT_EQ(JsonReader(parseJSON(writeJSON(toJSON(d)))).decode<LayoutOptions>(), d);
}

} // namespace
} // namespace corvane
