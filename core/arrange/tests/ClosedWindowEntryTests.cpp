/*
 * Checks value equality for recently closed windows and for entries in a list of closed windows,
 * and the text ids built for those entries. An entry's id comes from its source, which is a
 * minimised window, a project member or a recent window. Titles compare by Unicode canonical
 * equivalence and frames by the area they cover, while the other values tested must agree exactly.
 */
#include "core/arrange/ClosedWindowEntry.hpp"
#include "core/arrange/RecentWindow.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

const Uuid uuidA = *Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid uuidB = *Uuid::fromString("11111111-2222-3333-4444-555555555555");

// Fills in fixed values apart from the two arguments, with a title made from the window number,
// such as t1 for window 1.
RecentWindow recent(std::uint32_t windowID, Uuid id) {
    return RecentWindow{
        id, windowID, "com.apple.Terminal", "t" + std::to_string(windowID), Rect(0, 0, 10, 10), Date{100}};
}

TEST(RecentWindow, EqualityComparesEveryField) {
    const RecentWindow a = recent(1, uuidA);
    RecentWindow b = a;
    EXPECT_EQ(a, b);
    // A difference of one microsecond is enough, so dates are not rounded before comparing.
    b.closedAt = Date{100.000001};
    EXPECT_NE(a, b);
    b = a;
    b.frame = Rect(10, 10, -10, -10);
    EXPECT_EQ(a, b) << "the same rectangle";
    // Case matters in titles: the copied title is t1.
    b.title = "T1";
    EXPECT_NE(a, b);
    // "é" composed and decomposed are the same text.
    b = a;
    // One title holds the accented letter as a single code point, the other as a plain e followed
    // by a combining accent. A comparison of bytes would call them different.
    b.title = "caf\xC3\xA9";
    RecentWindow c = a;
    c.title = "cafe\xCC\x81";
    EXPECT_EQ(b, c);
}

TEST(ClosedWindowEntry, Ids) {
    const auto project = *Uuid::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    const auto member = *Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    struct Case {
        ClosedWindowEntry::Source source;
        const char* id;
    };
    // The largest window number would print as -1 if it passed through a signed 32-bit type. The
    // member id is read from lower case but written in upper case, and it does not contain the
    // project.
    const Case cases[] = {
        {ClosedWindowEntry::Source::minimized(4242), "minimized:4242"},
        {ClosedWindowEntry::Source::minimized(0), "minimized:0"},
        {ClosedWindowEntry::Source::minimized(4294967295u), "minimized:4294967295"},
        {ClosedWindowEntry::Source::member(project, member), "member:E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {ClosedWindowEntry::Source::recent(uuidB), "recent:11111111-2222-3333-4444-555555555555"},
    };
    for (const auto& c : cases) {
        // The other fields are the same in each case, so the differences between the ids come from
        // the source alone.
        const ClosedWindowEntry e{
            .source = c.source, .bundleID = "b", .title = "t", .directory = {}, .projectIDs = {}};
        EXPECT_EQ(e.id(), c.id);
    }
    // These two have the same id but belong to different projects and are not equal, so an id
    // cannot stand in for comparing sources.
    EXPECT_NE(ClosedWindowEntry::Source::member(project, member),
              ClosedWindowEntry::Source::member(member, member));
    // The kind of source is part of its identity, even when the same identifier is used in both.
    EXPECT_NE(ClosedWindowEntry::Source::recent(uuidB), ClosedWindowEntry::Source::member(uuidB, uuidB));
}

TEST(ClosedWindowEntry, EqualityComparesEveryField) {
    const ClosedWindowEntry a{.source = ClosedWindowEntry::Source::minimized(7),
                              .bundleID = "com.apple.Terminal",
                              .title = "caf\xC3\xA9",
                              .directory = "src",
                              .projectIDs = {uuidA}};
    ClosedWindowEntry b = a;
    b.title = "cafe\xCC\x81";
    EXPECT_EQ(a, b) << "canonically equal titles";
    b = a;
    // Having no directory differs from having one.
    b.directory.reset();
    EXPECT_NE(a, b);
    b = a;
    b.projectIDs = {uuidA, uuidB};
    EXPECT_NE(a, b);
    b = a;
    b.source = ClosedWindowEntry::Source::minimized(8);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace corvane
