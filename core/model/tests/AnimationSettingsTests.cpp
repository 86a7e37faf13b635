/*
 * Checks the fixed durations of the animation speeds and how settings are read from JSON. Reading
 * is lenient inside the object, where a faulty member falls back to its default without harming
 * the other, but strict for a lone speed or layout preset and for a document that is not an
 * object.
 */
#include "core/arrange/LayoutPreset.hpp"
#include "core/model/AnimationSettings.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace corvane {
namespace {

TEST(AnimationSettings, Speeds) {
    const auto& all = AnimationSpeed::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], AnimationSpeed::fast);
    EXPECT_EQ(all[2].rawValue(), "relaxed");
    EXPECT_EQ(all[1].title(), "Normal");
    // A set of three shows that no two speeds compare equal.
    EXPECT_EQ(std::unordered_set<AnimationSpeed>(all.begin(), all.end()).size(), 3u);
    EXPECT_EQ(AnimationSpeed::fast.duration(), 0.22);
    EXPECT_EQ(AnimationSpeed::normal.duration(), 0.30);
    EXPECT_EQ(AnimationSpeed::relaxed.duration(), 0.42);
    const AnimationSettings fast{true, AnimationSpeed::fast};
    EXPECT_EQ(fast.duration(false), 0.22);
    // Passing true suppresses the animation just as enabled = false does below; both give no
    // value, not a duration of zero.
    EXPECT_EQ(fast.duration(true), std::nullopt);
    EXPECT_EQ((AnimationSettings{false, AnimationSpeed::relaxed}).duration(false), std::nullopt);
    EXPECT_EQ(AnimationSettings{}, (AnimationSettings{true, AnimationSpeed::normal}));
}

TEST(AnimationSettings, LenientJSON) {
    struct Case {
        const char* text;
        AnimationSettings expected;
    };
    // Values are not converted between types: "no" and 0 are not read as false, so enabled falls
    // back to true. An unknown speed such as "warp" gives normal, while the valid false beside it
    // stays.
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
    EXPECT_THROW(JsonReader(parseJSON("[]")).decode<AnimationSettings>(), JsonDecodingError);
    EXPECT_EQ(writeJSON(toJSON(AnimationSettings{})), "{\n  \"enabled\" : true,\n  \"speed\" : \"normal\"\n}");
    // Raw values are case-sensitive: "Fast" throws although "fast" is a speed.
    EXPECT_THROW(JsonReader(parseJSON("\"Fast\"")).decode<AnimationSpeed>(), JsonDecodingError);
    EXPECT_EQ(JsonReader(parseJSON("\"mainStack\"")).decode<LayoutPreset>(), LayoutPreset::mainStack);
    EXPECT_THROW(JsonReader(parseJSON("\"Rows\"")).decode<LayoutPreset>(), JsonDecodingError);
}

} // namespace
} // namespace corvane
