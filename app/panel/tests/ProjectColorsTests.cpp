/*
 * Checks the colour names, the swatch row and the dots of projects, and the bridge between a
 * project's colour and the system colour panel. The first tests call plain functions with fixed
 * colours. The bridge test plays the user by calling the fake panel's target directly, and follows
 * one receiver being attached, replaced and detached.
 */
#include "app/panel/ProjectColors.hpp"

#include "app/panel/tests/PanelTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(ProjectColorsTests, SpokenNamesAndScreenColours) {
    const std::vector<std::pair<ProjectColor, std::string>> names{
        {ProjectColor::blue(), "Blue"},     {ProjectColor::indigo(), "Indigo"},
        {ProjectColor::purple(), "Purple"}, {ProjectColor::pink(), "Pink"},
        {ProjectColor::red(), "Red"},       {ProjectColor::orange(), "Orange"},
        {ProjectColor::yellow(), "Yellow"}, {ProjectColor::green(), "Green"},
        {ProjectColor::teal(), "Teal"},     {ProjectColor::graphite(), "Graphite"},
    };
    for (const auto& [color, name] : names)
        EXPECT_EQ(ProjectColors::accessibilityName(color), name);
    // Each part is scaled to 255 and rounded: 25.5 gives 26 (1A), 51 stays 51 (33) and 76.5 gives
    // 77 (4D).
    EXPECT_EQ(ProjectColors::accessibilityName(ProjectColor::fromRedGreenBlue(0.1, 0.2, 0.3)),
              "Custom color #1A334D");

    EXPECT_EQ(ProjectColors::fromScreenColor(ProjectColor::Components{1, 0.5, 0}).hex(), "#FF8000");
    // 2 is cut to 1 (FF), -1 is raised to 0 (00), and 0.5 gives 127.5, rounded to 128 (80).
    EXPECT_EQ(ProjectColors::fromScreenColor(ProjectColor::Components{2, -1, 0.5}).hex(), "#FF0080")
        << "out of range: clamped";
    EXPECT_EQ(ProjectColors::fromScreenColor(std::nullopt).hex(), "#007AFF")
        << "not convertible: system blue";
}

TEST(ProjectColorsTests, SwatchesMarkTheSelectionAndTheCustomSwatchFollowsIt) {
    const auto presets = ProjectColor::presets();
    auto list = ProjectColors::swatches(presets[3], true);
    // The second argument asks for a custom swatch, which comes after the presets; hence one more
    // entry.
    ASSERT_EQ(list.size(), presets.size() + 1);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(list[i].color, presets[i]);
        EXPECT_EQ(list[i].selected, i == 3);
    }
    // While a preset is selected the last swatch shows a rainbow and plain texts. A colour outside
    // the presets replaces the rainbow and adds its hex value to the label.
    EXPECT_TRUE(list.back().isRainbow());
    EXPECT_FALSE(list.back().selected);
    EXPECT_EQ(list.back().accessibilityLabel, "Custom color");
    EXPECT_EQ(list.back().help, "Custom color…");

    const ProjectColor custom = ProjectColor::fromRedGreenBlue(0.1, 0.2, 0.3);
    list = ProjectColors::swatches(custom, true);
    for (std::size_t i = 0; i < presets.size(); ++i)
        EXPECT_FALSE(list[i].selected);
    EXPECT_EQ(list.back().color, custom);
    EXPECT_TRUE(list.back().selected);
    EXPECT_EQ(list.back().accessibilityLabel, "Custom color #1A334D");

    EXPECT_EQ(ProjectColors::swatches(custom, false).size(), presets.size()) << "no custom swatch";
}

TEST(ProjectColorsTests, DotsShowTheFirstFour) {
    const std::vector<int> six{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ProjectColors::shownDots(six), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ProjectColors::shownDots(std::vector<int>{7}), std::vector<int>{7});
}

TEST(ColorPanelBridgeTests, ChangesReachTheLatestReceiverUntilClosed) {
    testing::FakeColorPanel panel;
    ColorPanelBridge bridge(panel);
    // Closing before the first open has to be harmless and must not create the panel just to hide
    // it.
    bridge.close();
    EXPECT_FALSE(panel.made) << "closing never makes the panel";

    std::vector<std::string> first, second;
    bridge.open(ProjectColor::red(), [&](const ProjectColor& c) { first.push_back(c.hex()); });
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(panel.color, ProjectColor::red().rgb());
    // The fake reports every colour set while a target is attached, so this fails if the initial
    // red reaches the receiver.
    EXPECT_TRUE(first.empty()) << "setting the initial colour reports nothing";
    panel.target(ProjectColor::Components{0, 0, 1});
    // A colour that cannot be converted still counts as a change and arrives as system blue.
    panel.target(std::nullopt);
    EXPECT_EQ(first, (std::vector<std::string>{"#0000FF", "#007AFF"}));

    // Opened again without closing, so the old target may still be attached when teal is set.
    // Neither receiver may hear of it.
    bridge.open(ProjectColor::teal(), [&](const ProjectColor& c) { second.push_back(c.hex()); });
    panel.target(ProjectColor::Components{1, 1, 1});
    EXPECT_EQ(first.size(), 2u) << "the receiver was replaced";
    EXPECT_EQ(second, std::vector<std::string>{"#FFFFFF"});

    bridge.close();
    EXPECT_FALSE(panel.visible);
    EXPECT_FALSE(panel.target);
    // Calls the bridge itself, as a late report would. Clearing the panel's target is not enough;
    // the bridge must let go of its receiver too.
    bridge.colorChanged(ProjectColor::Components{0, 1, 0});
    EXPECT_EQ(second.size(), 1u) << "after closing, changes reach nobody";
}

} // namespace
} // namespace corvane
