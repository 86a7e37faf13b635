/*
 * Pins the fixed tables and the arithmetic behind window layouts and animation: names, titles,
 * symbols, thumbnail frames, defaults and durations. It also sets two ways of reading JSON against
 * each other. Layout options and single enum values are strict and throw on anything unexpected in
 * a value they need, while animation settings replace each unreadable field by its default.
 */
#include "core/model/AnimationSettings.hpp"
#include "core/model/LayoutOptions.hpp"
#include "core/model/LayoutPreset.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace corvane {
namespace {

TEST(LayoutPreset, CasesInOrderWithTheirTexts) {
    const auto& all = LayoutPreset::allCases();
    // Must stop the test on a mismatch, because the loop below indexes three arrays of four
    // entries. A new case needs an entry in each, at the same position.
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
    // The lookup is exact: capitals, titles and surrounding spaces are all refused.
    for (const char* bad : {"MainStack", "Columns", "grid", "", " rows"}) EXPECT_FALSE(LayoutPreset::fromRawValue(bad));
    // Usable as keys, one per case.
    EXPECT_EQ(std::unordered_set<LayoutPreset>(all.begin(), all.end()).size(), 4u);
}

TEST(LayoutPreset, ThumbnailFrames) {
    const auto one = LayoutPreset::columns.thumbnailFrames(1);
    ASSERT_EQ(one.size(), 1u);
    // Frames are fractions of the whole area, so a single window fills 0 to 1 both ways.
    EXPECT_EQ(one[0], Rect(0, 0, 1, 1));
    // Counts below one are treated as one, so there is a frame to draw even for an empty layout.
    EXPECT_EQ(LayoutPreset::mainStack.thumbnailFrames(0), LayoutPreset::mainStack.thumbnailFrames(1));
    EXPECT_EQ(LayoutPreset::rows.thumbnailFrames(-3), LayoutPreset::rows.thumbnailFrames(1));
    // Gap 40 in 1600 points: (1600 - 40) / 2 = 780 wide each.
    const auto two = LayoutPreset::columns.thumbnailFrames(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], Rect(0, 0, 780.0 / 1600, 1));
    // The second column starts after the first one and the gap: 780 + 40 = 820.
    EXPECT_EQ(two[1], Rect(820.0 / 1600, 0, 780.0 / 1600, 1));
    const auto stack = LayoutPreset::mainStack.thumbnailFrames(3);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], Rect(0, 0, 936.0 / 1600, 1)); // round(1560 * 0.6)
    // The stack starts at 936 + 40 = 976 and gets the remaining 1560 - 936 = 624. Its two windows
    // are (1000 - 40) / 2 = 480 high, so the second starts at 480 + 40 = 520.
    EXPECT_EQ(stack[2], Rect(976.0 / 1600, 520.0 / 1000, 624.0 / 1600, 480.0 / 1000));
    EXPECT_EQ(LayoutPreset::autoGrid.thumbnailFrames(7).size(), 7u);
}

TEST(LayoutOptions, StrictJSON) {
    const auto decode = [](const char* text) { return JsonReader(parseJSON(text)).decode<LayoutOptions>(); };
    EXPECT_EQ(decode(R"({"gap": 4, "padding": 0, "mainRatio": 0.5})"), (LayoutOptions{4, 0, 0.5}));
    // All three fields are required, and a number given as text does not count as one.
    for (const char* bad : {R"({"gap": 4, "padding": 0})", R"({"gap": 4, "padding": 0, "mainRatio": "0.5"})",
                            R"({"gap": 4, "padding": null, "mainRatio": 0.5})", "[]", "8"})
        EXPECT_THROW(decode(bad), JsonDecodingError) << bad;
    const LayoutOptions d = LayoutOptions::default_();
    EXPECT_EQ(d, (LayoutOptions{8, 8, 0.6}));
    // Keys are written in alphabetical order, not in the order of the initializers above.
    EXPECT_EQ(writeJSON(toJSON(d)), "{\n  \"gap\" : 8,\n  \"mainRatio\" : 0.6,\n  \"padding\" : 8\n}");
    // 0.6 has no exact binary form, so this also checks that its short text reads back as the same
    // value.
    EXPECT_EQ(JsonReader(parseJSON(writeJSON(toJSON(d)))).decode<LayoutOptions>(), d);
}

TEST(AnimationSettings, Speeds) {
    const auto& all = AnimationSpeed::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], AnimationSpeed::fast);
    EXPECT_EQ(all[2].rawValue(), "relaxed");
    EXPECT_EQ(all[1].title(), "Normal");
    EXPECT_EQ(std::unordered_set<AnimationSpeed>(all.begin(), all.end()).size(), 3u);
    EXPECT_EQ(AnimationSpeed::fast.duration(), 0.22);
    EXPECT_EQ(AnimationSpeed::normal.duration(), 0.30);
    EXPECT_EQ(AnimationSpeed::relaxed.duration(), 0.42);
    const AnimationSettings fast{true, AnimationSpeed::fast};
    EXPECT_EQ(fast.duration(false), 0.22);
    // There is no duration when the argument is true, even with animation enabled; the next line
    // shows that disabled settings give none either.
    EXPECT_EQ(fast.duration(true), std::nullopt);
    EXPECT_EQ((AnimationSettings{false, AnimationSpeed::relaxed}).duration(false), std::nullopt);
    EXPECT_EQ(AnimationSettings{}, (AnimationSettings{true, AnimationSpeed::normal}));
}

TEST(AnimationSettings, LenientJSON) {
    struct Case {
        const char* text;
        AnimationSettings expected;
    };
    // Each field falls back on its own: "warp" becomes normal while the false beside it is kept.
    // Numbers do not pass for booleans, so 0 leaves enabled at true.
    const Case cases[] = {
        {"{}", {true, AnimationSpeed::normal}},
        {R"({"enabled": false, "speed": "warp"})", {false, AnimationSpeed::normal}},
        {R"({"enabled": "no", "speed": "relaxed"})", {true, AnimationSpeed::relaxed}},
        {R"({"enabled": null, "speed": null})", {true, AnimationSpeed::normal}},
        {R"({"enabled": 0, "speed": 1})", {true, AnimationSpeed::normal}},
        {R"({"enabled": false, "speed": "fast", "other": 1})", {false, AnimationSpeed::fast}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonReader(parseJSON(c.text)).decode<AnimationSettings>(), c.expected) << c.text;
    // Leniency stops at the fields; the document itself must be an object.
    EXPECT_THROW(JsonReader(parseJSON("[]")).decode<AnimationSettings>(), JsonDecodingError);
    EXPECT_EQ(writeJSON(toJSON(AnimationSettings{})), "{\n  \"enabled\" : true,\n  \"speed\" : \"normal\"\n}");
    // On its own a speed is strict, so the fallback for "warp" above belongs to the settings and
    // not to the enum.
    EXPECT_THROW(JsonReader(parseJSON("\"Fast\"")).decode<AnimationSpeed>(), JsonDecodingError);
    EXPECT_EQ(JsonReader(parseJSON("\"mainStack\"")).decode<LayoutPreset>(), LayoutPreset::mainStack);
    EXPECT_THROW(JsonReader(parseJSON("\"Rows\"")).decode<LayoutPreset>(), JsonDecodingError);
}

} // namespace
} // namespace corvane
