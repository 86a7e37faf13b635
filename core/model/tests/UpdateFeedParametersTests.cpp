/*
 * Checks what an update request says about the installation: its query items, the install ID
 * behind them and the user agent. Unusable input is left out or replaced, never passed on.
 */
#include "core/model/UpdateFeedParameters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

const std::string lowerID = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
const std::string upperID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(UpdateFeedParameters, ItemsCarryTheInstallIDOnlyWhenSharedAndValid) {
    struct Case {
        std::optional<std::string> id;
        bool sharing;
        Items expected;
    };
    // The braced form is refused too: only the plain 36-character form counts, in either case.
    const std::vector<Case> cases = {
        {lowerID, true, {{"iid", lowerID}, {"v", "1.4"}}},
        {upperID, true, {{"iid", upperID}, {"v", "1.4"}}}, // sent as stored
        {lowerID, false, {{"v", "1.4"}}},
        {std::nullopt, true, {{"v", "1.4"}}},
        {std::string(36, 'x'), true, {{"v", "1.4"}}}, // 36 characters, not a UUID
        {"{" + lowerID + "}", true, {{"v", "1.4"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeedParameters::items(c.id, "1.4", c.sharing), c.expected) << c.id.value_or("none");
}

// A valid stored ID comes back in lower case without the generator being called, whereas items
// sends it unchanged.
TEST(UpdateFeedParameters, InstallIDKeepsAValidOneAndMakesANewOneInLowerCase) {
    const Uuid fresh = *Uuid::fromString("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    int generated = 0;
    const auto generate = [&] {
        ++generated;
        return fresh;
    };
    auto kept = UpdateFeedParameters::installID(upperID, generate);
    EXPECT_EQ(kept.id, lowerID);
    EXPECT_FALSE(kept.isNew);
    EXPECT_EQ(generated, 0);
    // Absent, empty, the right length without digits, and a valid ID with a trailing space: each
    // has to be replaced.
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>{}, std::optional<std::string>(""),
          std::optional<std::string>(std::string(36, '-')), std::optional<std::string>(lowerID + " ")}) {
        auto made = UpdateFeedParameters::installID(stored, generate);
        EXPECT_EQ(made.id, "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        EXPECT_TRUE(made.isNew);
    }
    // One call for each of the four unusable values and none for the valid one.
    EXPECT_EQ(generated, 4);
}

// Only digits and dots count as plain, so a suffix such as -beta drops the whole release. An agent
// that already names a Darwin release keeps it, even a different one.
TEST(UpdateFeedParameters, UserAgentGainsTheReleaseOnceAndOnlyWhenPlain) {
    struct Case {
        std::string agent;
        std::optional<std::string> release;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Agent/2", "23.4.0", "Agent/2 Darwin/23.4.0"},
        {"Agent/2", "23.4.0-beta", "Agent/2"},
        {"Agent/2", "6.1.0-18-amd64", "Agent/2"},
        {"Agent/2", "", "Agent/2"},
        {"Agent/2", std::nullopt, "Agent/2"},
        {"Agent/2 Darwin/22.1.0", "23.4.0", "Agent/2 Darwin/22.1.0"},
        {"Agent/2", "２３", "Agent/2"}, // full-width digits are not ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeedParameters::userAgent(c.agent, c.release), c.expected)
            << c.release.value_or("none");
}

} // namespace
} // namespace corvane
