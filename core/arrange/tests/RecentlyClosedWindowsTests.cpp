/*
 * Covers the list of recently closed windows in memory and as a JSON document. An update compares
 * the previous windows with the current ones and puts those that vanished at the front, which
 * keeps the list newest first and lets the limit of 200 drop the oldest at the back. Entries are
 * forgotten by window ID when a window exists again, but looked up and removed by their own UUID.
 * The document tests compare whole files byte for byte, so formatting is part of what they fix.
 */
#include "core/arrange/RecentlyClosedWindows.hpp"
#include "core/base/Files.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

const Uuid uuidA = *Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid uuidB = *Uuid::fromString("11111111-2222-3333-4444-555555555555");

MatchWindow window(std::uint32_t id, std::string title = "zsh") {
    // The ID doubles as the x origin, so a frame shows which window it came from: window 3 sits at
    // 3, 10.
    return MatchWindow{id, "com.apple.Terminal", std::move(title), Rect(id, 10, 400, 300)};
}

// The random default keeps entries distinct; tests that look up or remove an entry pass a known
// UUID.
RecentWindow recent(std::uint32_t windowID, Uuid id = Uuid::random()) {
    return RecentWindow{
        id, windowID, "com.apple.Terminal", "t" + std::to_string(windowID), Rect(0, 0, 10, 10), Date{100}};
}

TEST(RecentlyClosedWindows, UpdateRecordsVanishedWindowsNewestFirst) {
    RecentlyClosedWindows list;
    const Date when{757382400.5};
    // The arguments are the previous windows, the current ones, the IDs alive elsewhere and the
    // closing time.
    list.update({window(1, "a"), window(2, "b"), window(3, "c")}, {window(2, "b")}, {}, when);
    ASSERT_EQ(list.entries.size(), 2u);
    // 1 then 3 vanished (previous order): each goes to the front, so 3 leads.
    const RecentWindow& first = list.entries[0];
    EXPECT_EQ(first.windowID, 3u);
    EXPECT_EQ(first.bundleID, "com.apple.Terminal");
    EXPECT_EQ(first.title, "c");
    EXPECT_EQ(first.frame, Rect(3, 10, 400, 300));
    EXPECT_EQ(first.closedAt, when);
    EXPECT_EQ(list.entries[1].windowID, 1u);
    EXPECT_EQ(list.entries[1].closedAt, when);
    // Both windows vanished in the same update, yet each entry has its own UUID.
    EXPECT_NE(list.entries[0].id, list.entries[1].id);
}

TEST(RecentlyClosedWindows, UpdateSkipsWindowsAliveElsewhereOrListed) {
    RecentlyClosedWindows list({recent(5)});
    // Window 4 is alive elsewhere, 5 is already listed and 6 appears twice but is recorded once,
    // so only one entry is added.
    list.update({window(4), window(5), window(6), window(6)}, {}, {4}, Date{1});
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].windowID, 6u);
    EXPECT_EQ(list.entries[1].windowID, 5u);
    EXPECT_EQ(list.entries[1].title, "t5") << "the listed entry stays as it was";

    const auto before = list;
    // The same windows in another order: nothing vanished, so nothing is recorded.
    list.update({window(1), window(2)}, {window(2), window(1)}, {}, Date{2});
    EXPECT_EQ(list, before);
}

TEST(RecentlyClosedWindows, AtMostTwoHundred) {
    std::vector<RecentWindow> many;
    for (std::uint32_t i = 0; i < 250; ++i)
        many.push_back(recent(1000 + i));
    // The constructor keeps the first 200 entries, indices 0 to 199, as the newest stand at the
    // front.
    const RecentlyClosedWindows cut(many);
    ASSERT_EQ(cut.entries.size(), 200u);
    EXPECT_EQ(cut.entries.front(), many.front());
    EXPECT_EQ(cut.entries.back(), many[199]);

    RecentlyClosedWindows full(std::vector<RecentWindow>(many.begin(), many.begin() + 200));
    // The list starts exactly at the limit, so adding window 7 in front pushes out index 199 and
    // leaves 198 as the last.
    full.update({window(7)}, {}, {}, Date{3});
    ASSERT_EQ(full.entries.size(), 200u);
    EXPECT_EQ(full.entries.front().windowID, 7u);
    EXPECT_EQ(full.entries.back(), many[198]) << "the oldest one dropped";
}

TEST(RecentlyClosedWindows, ForgetRemoveEntryClear) {
    RecentlyClosedWindows list({recent(1, uuidA), recent(2), recent(3, uuidB), recent(4)});
    const auto before = list;
    // The result tells whether anything was removed; IDs that are not listed change nothing.
    EXPECT_FALSE(list.forgetExisting({9, 10}));
    EXPECT_EQ(list, before);
    // One unlisted ID among the others does no harm, and the remaining entries keep their order.
    EXPECT_TRUE(list.forgetExisting({2, 4, 9}));
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].id, uuidA);
    EXPECT_EQ(list.entries[1].id, uuidB);

    EXPECT_EQ(list.entry(uuidB), list.entries[1]);
    EXPECT_FALSE(list.entry(Uuid::random()));
    // Removing an unknown UUID does nothing.
    list.remove(Uuid::random());
    EXPECT_EQ(list.entries.size(), 2u);
    list.remove(uuidA);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].id, uuidB);
    list.clear();
    EXPECT_TRUE(list.entries.empty());
}

std::string golden() {
    // The build has to define CORVANE_TESTDATA_DIR as a string literal, since it is joined to the
    // path here.
    return readFile(std::string(CORVANE_TESTDATA_DIR) + "/arrange/closed.json");
}

RecentlyClosedWindows decodeList(const std::string& text) {
    const JsonValue value = parseJSON(text);
    return JsonReader(value).decode<RecentlyClosedWindows>();
}

TEST(ClosedDocument, RoundTripsByteForByte) {
    const std::string text = golden();
    const auto list = decodeList(text);
    ASSERT_EQ(list.entries.size(), 2u);
    // The title holds a dash outside ASCII, spelled as its UTF-8 bytes, and the date has a
    // fraction; both must survive the round trip.
    EXPECT_EQ(list.entries[0], (RecentWindow{uuidA, 4242, "com.googlecode.iterm2", "~/src/x \xE2\x80\x94 zsh",
                                             Rect(8, 33, 708, 859), Date{757382400.123456}}));
    // Edge values: the largest 32-bit window ID, an empty title, a frame left of the origin and a
    // negative date.
    EXPECT_EQ(list.entries[1], (RecentWindow{uuidB, 4294967295u, "com.apple.Terminal", "",
                                             Rect(-1440, 0, 720, 450), Date{-12.5}}));

    testing::TempDir dir;
    JSONFile<RecentlyClosedWindows> file(dir / "Corvane" / "closed.json");
    file.save(list);
    EXPECT_EQ(readFile(file.url), text);
    EXPECT_EQ(file.load(), list);

    file.save(RecentlyClosedWindows());
    // An empty list is written with a blank line between the brackets, not as [].
    EXPECT_EQ(readFile(file.url), "{\n  \"entries\" : [\n\n  ]\n}");
}

TEST(ClosedDocument, DecodingRules) {
    // A missing or null list reads as empty, whereas a value of the wrong type is rejected below.
    EXPECT_TRUE(decodeList("{}").entries.empty());
    EXPECT_TRUE(decodeList(R"({"entries": null})").entries.empty());
    // Not cut to 200 when read.
    std::string many = R"({"entries": [)";
    // 201 entries are one more than the constructor would keep. Each also carries an unknown key,
    // which is ignored.
    for (int i = 0; i < 201; ++i) {
        if (i) many += ",";
        many += R"({"id": ")" + Uuid::random().uuidString() + R"(", "windowID": )" + std::to_string(i) +
                R"(, "bundleID": "b", "title": "t", "frame": [[0, 0], [1, 1]], "closedAt": 1, "extra": 1})";
    }
    many += "]}";
    EXPECT_EQ(decodeList(many).entries.size(), 201u);

    // The shared part leaves out closedAt so that each use can add its own. Its UUID is in lower
    // case and must still equal uuidA.
    const std::string entry = R"("id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "windowID": 1, "bundleID": "b",
        "title": "t", "frame": [[0, 0], [1, 1]])";
    EXPECT_EQ(decodeList(R"({"entries": [{)" + entry + R"(, "closedAt": 0.5}]})").entries[0].id, uuidA);
    // A single bad entry fails the whole document instead of being skipped. In order: no date, a
    // date as text, a negative window ID, a null title, braces around the UUID, an object in place
    // of the list, and an array at the top level.
    const std::string bad[] = {
        R"({"entries": [{)" + entry + "}]}",
        R"({"entries": [{)" + entry + R"(, "closedAt": "yesterday"}]})",
        R"({"entries": [{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "windowID": -1, "bundleID": "b", "title": "t",
            "frame": [[0, 0], [1, 1]], "closedAt": 1}]})",
        R"({"entries": [{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "windowID": 1, "bundleID": "b", "title": null,
            "frame": [[0, 0], [1, 1]], "closedAt": 1}]})",
        R"({"entries": [{"id": "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "windowID": 1, "bundleID": "b", "title": "t",
            "frame": [[0, 0], [1, 1]], "closedAt": 1}]})",
        R"({"entries": {}})",
        R"([])",
    };
    for (const auto& text : bad)
        EXPECT_THROW(decodeList(text), JsonDecodingError) << text;
}

} // namespace
} // namespace corvane
