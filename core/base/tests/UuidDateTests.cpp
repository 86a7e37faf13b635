/*
 * Checks the text and byte forms of Uuid and the conversion between Unix time and the reference
 * date that Date counts from.
 */
#include "core/base/Date.hpp"
#include "core/base/Uuid.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

TEST(Uuid, ParsesCanonicalTextInEitherCaseAndWritesUpperCase) {
    const auto upper = Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const auto lower = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Bytes follow the order of the text: the first pair of digits is byte 0 and the last is byte
    // 15.
    EXPECT_EQ(upper->bytes()[0], 0xE6);
    EXPECT_EQ(upper->bytes()[15], 0x5F);
}

TEST(Uuid, RejectsEveryOtherShape) {
    // Several of these have the right length of 36, so a length check isn't enough: some have a
    // dash moved, one has a "G", and one has a sign that a lenient number parser would accept.
    const char* bad[] = {
        "",
        "E621E1F8C36C495A93FC0C247A3E6E5F",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
        "E621E1F8-C36C-495A93FC-0-C247A3E6E5F",
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
        "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
    };
    for (const char* text : bad) EXPECT_FALSE(Uuid::fromString(text)) << text;
}

TEST(Uuid, RandomIsVersionFourAndFresh) {
    std::set<Uuid> seen;
    for (int i = 0; i < 200; ++i) {
        const Uuid u = Uuid::random();
        // The version is the high half of byte 6, and the variant is the top two bits of byte 8,
        // which must be 10.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(Uuid::fromString(u.uuidString()), u);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Date, ConvertsBetweenTheTwoEpochs) {
    // The reference date is 2001-01-01 UTC, 978307200 seconds after 1970. Below, 757382400.5 +
    // 978307200 = 1735689600.5, and a half is exact in binary, so equality can be tested.
    EXPECT_EQ(Date::fromUnixTime(978307200).timeIntervalSinceReferenceDate, 0);
    EXPECT_EQ(Date{757382400.5}.unixTime(), 1735689600.5);
    const Date now = Date::now();
    // 2023-01-01 and 2100-01-01, both well inside any plausible clock.
    EXPECT_GT(now, Date::fromUnixTime(1672531200));
    EXPECT_LT(now, Date::fromUnixTime(4102444800));
}

} // namespace
} // namespace corvane
