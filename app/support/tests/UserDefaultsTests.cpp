/*
 * Checks typed reads from the in-memory defaults and how registered defaults stand behind stored
 * values. Each test fills a fresh store and reads it back; a missing key or a value of the wrong
 * type gives nullopt, not a converted value, except that an integer also reads as a double.
 */
#include "app/support/UserDefaults.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(UserDefaultsTest, ReadsAValueOnlyAsTheTypeItWasStoredWith) {
    InMemoryUserDefaults defaults;
    defaults.set("Flag", true);
    defaults.set("Days", 14);
    defaults.set("Ratio", 0.5);
    defaults.set("Names", "vim, htop");

    EXPECT_EQ(defaults.boolean("Flag"), true);
    EXPECT_EQ(defaults.integer("Days"), 14);
    EXPECT_EQ(defaults.real("Ratio"), 0.5);
    EXPECT_EQ(defaults.real("Days"), 14.0) << "an integer reads as a double";
    EXPECT_EQ(defaults.string("Names"), "vim, htop");

    EXPECT_EQ(defaults.integer("Names"), std::nullopt);
    EXPECT_EQ(defaults.integer("Ratio"), std::nullopt);
    EXPECT_EQ(defaults.boolean("Days"), std::nullopt);
    EXPECT_EQ(defaults.string("Missing"), std::nullopt);
}

TEST(UserDefaultsTest, RegisteredDefaultsAnswerUntilAValueIsStored) {
    InMemoryUserDefaults defaults;
    defaults.registerDefaults({{"Days", std::int64_t{90}}});
    EXPECT_EQ(defaults.integer("Days"), 90);
    // Registered values answer reads but do not count as stored.
    EXPECT_TRUE(defaults.stored().empty());

    defaults.set("Days", 7);
    EXPECT_EQ(defaults.integer("Days"), 7);
    defaults.remove("Days");
    EXPECT_EQ(defaults.integer("Days"), 90);
    // Removing a key with nothing stored leaves its registered default in place.
    defaults.remove("Days");
    EXPECT_EQ(defaults.integer("Days"), 90);
}

} // namespace
} // namespace corvane
