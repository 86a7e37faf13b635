/*
 * Checks how window arrangements become slots with frames relative to a display, how those slots
 * are turned back into frames for the windows at hand, and how a library of layouts is stored as
 * JSON. Windows and expected frames use Accessibility coordinates, with y growing downwards, while
 * the displays are given in screen coordinates, with y growing upwards. The document tests share
 * one golden text and a library built to equal it, so the two must change together.
 */
#include "core/base/JSONFile.hpp"
#include "core/model/LayoutLibrary.hpp"

#include "core/base/Files.hpp"
#include "core/base/tests/TempDir.hpp"
#include "core/model/tests/DocumentTesting.hpp"

#include <gtest/gtest.h>


namespace corvane {
namespace {

const char* const terminal = "com.apple.Terminal";

// The number lands in the last byte and so shows as the last two hex digits: id(10) ends in 0A.
// Numbers above 255 would wrap and collide.
Uuid id(int n) {
    Uuid::Bytes b{};
    b[15] = static_cast<std::uint8_t>(n);
    return Uuid(b);
}

using testing::decode;

// Compares without a tolerance, as the values expected here are ones a double holds exactly. A
// failure is reported at these lines, not at the caller's.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_EQ(r.origin.x, x);
    EXPECT_EQ(r.origin.y, y);
    EXPECT_EQ(r.size.width, w);
    EXPECT_EQ(r.size.height, h);
}

// 1440 x 900 with a 25-point menu bar: visible area (0, 25, 1440, 875) in
// Accessibility coordinates.
const DisplayInfo laptop{"laptop", "Built-in", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)};
// The same display at another resolution: visible area (0, 25, 1512, 957).
const DisplayInfo laptopScaled{"laptop", "Built-in", Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 957)};
// Right of the laptop, top edges level in screen space: (1440, -540, 2560, 1440).
const DisplayInfo wide{"wide", "Wide", Rect(1440, 0, 2560, 1440), Rect(1440, 0, 2560, 1440)};

MatchWindow window(std::uint32_t n, std::string title, Rect frame, const char* bundle = terminal) {
    return MatchWindow{n, bundle, std::move(title), frame};
}

// The unit frame is a share of the display's visible area, measured from its top left corner:
// Rect(0.5, 0, 0.5, 1) is the right half. No directory is stored.
SavedLayout::Slot slot(int n, std::string title, const char* display, Rect unit) {
    return SavedLayout::Slot{id(n), terminal, title, std::nullopt, display, unit};
}

TEST(SavedLayout, CaptureInReadingOrder) {
    const Desktop desktop{{laptop}};
    const auto layout = SavedLayout::capture(
        "Desk",
        {window(1, "vim — ~/src/App", Rect(720, 25, 720, 875)), window(2, "logs", Rect(0, 25, 720, 875))},
        desktop);
    EXPECT_EQ(layout.name, "Desk");
    EXPECT_EQ(layout.hotkey, std::nullopt);
    EXPECT_EQ(layout.projectID, std::nullopt);
    ASSERT_EQ(layout.slots.size(), 2u);
    // Both tops are at 25, so the left edge decides: logs at x 0 precedes vim at 720 although it
    // was passed second.
    EXPECT_EQ(layout.slots[0].title, "logs");
    EXPECT_EQ(layout.slots[0].directory, std::nullopt);
    // Measured against the visible area (0, 25, 1440, 875): 720 / 1440 is 0.5, 875 / 875 is 1, and
    // the menu bar drops out of y.
    expectRect(layout.slots[0].unitFrame, 0, 0, 0.5, 1);
    EXPECT_EQ(layout.slots[1].title, "vim — ~/src/App");
    // The directory is the last part of the path in the title, in lower case; the title itself
    // keeps its capitals.
    EXPECT_EQ(layout.slots[1].directory, "app");
    EXPECT_EQ(layout.slots[1].displayID, "laptop");
    EXPECT_EQ(layout.slots[1].bundleID, terminal);
    expectRect(layout.slots[1].unitFrame, 0.5, 0, 0.5, 1);
    EXPECT_NE(layout.slots[0].id, layout.slots[1].id);
    EXPECT_NE(SavedLayout::capture("Desk", {}, desktop).id, layout.id);

    // Reading order ignores the display: slots of two displays interleave.
    const auto two = SavedLayout::capture("Two",
                                          {window(1, "a", Rect(1500, 700, 100, 100)), // wide, low
                                           window(2, "b", Rect(100, 500, 100, 100)),  // laptop, middle
                                           window(3, "c", Rect(2000, -540, 100, 100)),
                                           // half on each display: the earlier one
                                           window(4, "d", Rect(1340, 100, 200, 100))},
                                          Desktop{{laptop, wide}});
    std::vector<std::string> order;
    for (const auto& s : two.slots)
        order.push_back(s.title + "@" + s.displayID);
    // The tops are -540, 100, 500 and 700. Window d spans x 1340 to 1540, 100 points on either
    // side of the border at 1440, and the laptop wins as it is listed first.
    EXPECT_EQ(order, (std::vector<std::string>{"c@wide", "d@laptop", "b@laptop", "a@wide"}));

    // No display at all: no slots. A display without visible height: zero unit frames.
    EXPECT_TRUE(SavedLayout::capture("x", {window(1, "a", Rect(0, 0, 10, 10))}, Desktop{}).slots.empty());
    // With a visible height of 0 there is nothing to divide by; the window still gets a slot.
    const DisplayInfo flat{"flat", "Flat", Rect(0, 0, 800, 600), Rect(0, 0, 800, 0)};
    const auto degenerate =
        SavedLayout::capture("x", {window(1, "a", Rect(10, 10, 100, 100))}, Desktop{{flat}});
    ASSERT_EQ(degenerate.slots.size(), 1u);
    expectRect(degenerate.slots[0].unitFrame, 0, 0, 0, 0);
}

// Turns unit frames back into points on the slot's display as it is now. Edges are rounded, not
// sizes: in the last case the lower edge is 25 + 437.5 = 462.5, which becomes 463, so the height
// is 438.
TEST(SavedLayout, SlotFramesFollowTheirDisplay) {
    const auto right = slot(1, "x", "laptop", Rect(0.5, 0, 0.5, 1));
    expectRect(SavedLayout::frame(right, Desktop{{laptop}}, laptop), 720, 25, 720, 875);
    expectRect(SavedLayout::frame(right, Desktop{{laptopScaled}}, laptopScaled), 756, 25, 756, 957);
    // The display is gone: the same place on the fallback display.
    expectRect(SavedLayout::frame(slot(1, "x", "gone", Rect(0.5, 0, 0.5, 1)), Desktop{{laptop, wide}}, wide),
               2720, -540, 1280, 1440);
    // The slot's own display is present, so the fallback plays no part: x is 1440 + 0.25 * 2560 =
    // 2080 and y is -540 + 0.5 * 1440 = 180.
    expectRect(
        SavedLayout::frame(slot(1, "x", "wide", Rect(0.25, 0.5, 0.5, 0.25)), Desktop{{laptop, wide}}, laptop),
        2080, 180, 1280, 360);
    // Edges are rounded to whole points.
    expectRect(
        SavedLayout::frame(slot(1, "x", "laptop", Rect(1.0 / 3, 0, 1.0 / 3, 0.5)), Desktop{{laptop}}, laptop),
        480, 25, 480, 438);
}

// Slots first claim the windows that resemble them, and what is left on both sides is then paired.
// The result maps window numbers to frames and leaves out windows without a slot.
TEST(SavedLayout, ResolveClaimsOneWindowPerSlot) {
    const Desktop desktop{{laptop}};
    const SavedLayout layout{.id = id(1),
                             .name = "Halves",
                             .slots = {slot(2, "logs", "laptop", Rect(0, 0, 0.5, 1)),
                                       slot(3, "vim — ~/src/app", "laptop", Rect(0.5, 0, 0.5, 1))}};
    const std::vector<MatchWindow> windows{window(30, "vim — ~/src/app", Rect(0, 0, 500, 500)),
                                           window(10, "mail", Rect(900, 500, 300, 300), "com.example.mail"),
                                           window(20, "logs", Rect(600, 100, 400, 400))};
    const auto resolved = layout.resolve(windows, desktop, laptop);
    // The mail window resembles nothing and nothing is left for it.
    ASSERT_EQ(resolved.size(), 2u);
    expectRect(resolved.at(20), 0, 25, 720, 875);
    expectRect(resolved.at(30), 720, 25, 720, 875);

    // Leftover slots take leftover windows by place, of any application.
    const auto filled = layout.resolve({windows[1], windows[0]}, desktop, laptop);
    // Window 30 still claims the vim slot by its title, which leaves the logs slot to the mail
    // window although that one stands on the right.
    ASSERT_EQ(filled.size(), 2u);
    expectRect(filled.at(10), 0, 25, 720, 875);
    EXPECT_TRUE(SavedLayout{.id = id(1)}.resolve(windows, desktop, laptop).empty());

    // All windows claimed: resolveAll is resolve.
    EXPECT_EQ(layout.resolveAll({windows[0], windows[2]}, desktop, laptop, LayoutOptions::default_()),
              layout.resolve({windows[0], windows[2]}, desktop, laptop));
}

// Unlike resolve, resolveAll also gives frames to windows no slot claims, from free room or else
// by splitting a place already taken.
TEST(SavedLayout, ResolveAllPlacesTheRest) {
    const Desktop desktop{{laptop}};
    const auto options = LayoutOptions::default_();
    // Free room beside the slot: the rest goes there.
    const SavedLayout left{
        .id = id(1), .name = "L", .slots = {slot(2, "logs", "laptop", Rect(0, 0, 0.5, 1))}};
    const auto beside =
        left.resolveAll({window(20, "logs", Rect(0, 0, 10, 10)), window(30, "other", Rect(0, 0, 10, 10))},
                        desktop, laptop, options);
    ASSERT_EQ(beside.size(), 2u);
    expectRect(beside.at(20), 0, 25, 720, 875);
    // The free half is (720, 25, 720, 875). The default options keep 8 points clear on each side,
    // which leaves 704 by 859, while the claimed window fills its slot to the edge.
    expectRect(beside.at(30), 728, 33, 704, 859);

    // No room: the largest place (the first on ties, by window number) is
    // split, and the rest take its cells.
    const SavedLayout halves{.id = id(1),
                             .name = "H",
                             .slots = {slot(2, "logs", "laptop", Rect(0, 0, 0.5, 1)),
                                       slot(3, "vim", "laptop", Rect(0.5, 0, 0.5, 1))}};
    const auto split =
        halves.resolveAll({window(20, "logs", Rect(0, 0, 10, 10)), window(30, "vim", Rect(720, 25, 10, 10)),
                           window(40, "new", Rect(0, 800, 10, 10))},
                          desktop, laptop, options);
    ASSERT_EQ(split.size(), 3u);
    // Both halves measure 720 by 875, so the one of window 20, the lower number, is split and
    // window 30 keeps its place.
    expectRect(split.at(30), 720, 25, 720, 875);
    // The half is taller than wide and is cut across with a gap of 8: (875 - 8) / 2 is 433.5, so
    // the cells run from 25 to 458.5 and from 466.5 to 900. Rounding those edges to 459 and 467
    // gives heights of 434 and 433.
    expectRect(split.at(20), 0, 25, 720, 434);
    expectRect(split.at(40), 0, 467, 720, 433);
}

TEST(SavedLayout, ResolveAllLeavesOtherDisplaysAlone) {
    // The wide display's slot touches the laptop's visible area along its
    // left edge only; it must be neither split nor crowded although it is
    // the largest place.
    const Desktop desktop{{laptop, wide}};
    const SavedLayout layout{
        .id = id(1),
        .name = "Both",
        .slots = {slot(2, "logs", "laptop", Rect(0, 0, 1, 1)), slot(3, "vim", "wide", Rect(0, 0, 1, 1))}};
    const auto resolved = layout.resolveAll({window(20, "logs", Rect(0, 25, 10, 10)),
                                             window(30, "vim", Rect(1440, -540, 10, 10)),
                                             window(40, "new", Rect(0, 800, 10, 10))},
                                            desktop, laptop, LayoutOptions::default_());
    ASSERT_EQ(resolved.size(), 3u);
    expectRect(resolved.at(30), 1440, -540, 2560, 1440);
    // This place is wider than tall, so it is cut into columns: (1440 - 8) / 2 = 716, and the
    // second starts at 716 + 8 = 724.
    expectRect(resolved.at(20), 0, 25, 716, 875);
    expectRect(resolved.at(40), 724, 25, 716, 875);
}

// A thumbnail shows only the display with the most slots, here the laptop with three against one,
// and its unit frames keep the slot order.
TEST(SavedLayout, ThumbnailsShowTheBusiestDisplay) {
    const SavedLayout layout{.id = id(1),
                             .name = "T",
                             .slots = {slot(1, "a", "wide", Rect(0, 0, 1, 1)),
                                       slot(2, "b", "laptop", Rect(0, 0, 0.5, 1)),
                                       slot(3, "c", "laptop", Rect(0.5, 0, 0.5, 0.5)),
                                       slot(4, "d", "laptop", Rect(0.5, 0.5, 0.5, 0.5))}};
    EXPECT_EQ(layout.thumbnailFrames(),
              (std::vector<Rect>{Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 0.5), Rect(0.5, 0.5, 0.5, 0.5)}));
    // A tie goes to the display of the earliest slot.
    SavedLayout tie = layout;
    // These two bring the wide display to three slots as well; it wins because slot a comes first
    // in the list.
    tie.slots.push_back(slot(5, "e", "wide", Rect(0, 0, 0.25, 0.25)));
    tie.slots.push_back(slot(6, "f", "wide", Rect(0, 0, 0.5, 0.5)));
    EXPECT_EQ(tie.thumbnailFrames(),
              (std::vector<Rect>{Rect(0, 0, 1, 1), Rect(0, 0, 0.25, 0.25), Rect(0, 0, 0.5, 0.5)}));
    EXPECT_TRUE(SavedLayout{.id = id(1)}.thumbnailFrames().empty());
}

// The expected names fit a search that starts at the number of layouts plus one and goes up while
// the name is taken: with Layout 3, 4 and 5 it starts at 4 and ends at 6.
TEST(LayoutLibrary, NextDefaultName) {
    const auto named = [](std::initializer_list<const char*> names) {
        LayoutLibrary library;
        int n = 0;
        for (const char* name : names)
            library.layouts.push_back(SavedLayout{.id = id(++n), .name = name});
        return library.nextDefaultName();
    };
    EXPECT_EQ(named({}), "Layout 1");
    EXPECT_EQ(named({"Layout 1"}), "Layout 2");
    // The gap at 2 is not filled: two layouts start the search at 3, which is taken.
    EXPECT_EQ(named({"Layout 1", "Layout 3"}), "Layout 4");
    EXPECT_EQ(named({"Layout 2", "Layout 3"}), "Layout 4");
    EXPECT_EQ(named({"layout 3", "Layout 3 "}), "Layout 3"); // compared exactly
    EXPECT_EQ(named({"Layout 3", "Layout 4", "Layout 5"}), "Layout 6");
}

// The exact bytes to be written: sorted keys, two spaces of indent, a space before each colon,
// escaped slashes, UUIDs in capitals and no final line feed. Absent optionals are left out, not
// written as null.
const char* const golden = R"({
  "layouts" : [
    {
      "hotkey" : {
        "keyCode" : 37,
        "modifiers" : 3
      },
      "id" : "00000000-0000-0000-0000-000000000001",
      "name" : "Desk",
      "projectID" : "00000000-0000-0000-0000-000000000002",
      "slots" : [
        {
          "bundleID" : "com.apple.Terminal",
          "directory" : "web",
          "displayID" : "1",
          "id" : "00000000-0000-0000-0000-00000000000A",
          "title" : "npm run dev — ~\/src\/web",
          "unitFrame" : [
            [
              0,
              0
            ],
            [
              0.5,
              1
            ]
          ]
        }
      ]
    },
    {
      "id" : "00000000-0000-0000-0000-000000000003",
      "name" : "Layout 2",
      "slots" : [
        {
          "bundleID" : "net.kovidgoyal.kitty",
          "displayID" : "37D8832A-2D66-02CA-B9F7-8F30A301B230",
          "id" : "00000000-0000-0000-0000-00000000000B",
          "title" : "htop",
          "unitFrame" : [
            [
              0.25,
              -0.1
            ],
            [
              0.3333333333333333,
              0.0001
            ]
          ]
        }
      ]
    }
  ],
  "version" : 1
})";

// The first layout sets every optional member and the second none. Control and option together are
// written as modifiers 3, and 1.0 / 3 with enough digits to read back the same double. The value
// -0.1 shows that unit frames are stored without clamping.
LayoutLibrary goldenLibrary() {
    const SavedLayout desk{
        .id = id(1),
        .name = "Desk",
        .hotkey = Hotkey{37, Hotkey::Modifiers{Hotkey::Modifiers::control, Hotkey::Modifiers::option}},
        .slots = {SavedLayout::Slot{id(10), terminal, "npm run dev — ~/src/web", "web", "1",
                                    Rect(0, 0, 0.5, 1)}},
        .projectID = id(2)};
    const SavedLayout second{.id = id(3),
                             .name = "Layout 2",
                             .slots = {SavedLayout::Slot{id(11), "net.kovidgoyal.kitty", "htop", std::nullopt,
                                                         "37D8832A-2D66-02CA-B9F7-8F30A301B230",
                                                         Rect(0.25, -0.1, 1.0 / 3, 0.0001)}}};
    return LayoutLibrary{.layouts = {desk, second}};
}

// Writing and reading are each compared with the golden text, so two errors that cancel out in a
// round trip still show.
TEST(LayoutLibrary, DocumentRoundTrip) {
    const LayoutLibrary library = goldenLibrary();
    EXPECT_EQ(writeJSON(toJSON(library)), golden);
    EXPECT_EQ(decode<LayoutLibrary>(golden), library);
    testing::TempDir dir;
    JSONFile<LayoutLibrary> file(dir / "layouts.json");
    file.save(library);
    EXPECT_EQ(readFile(file.url), golden);
    EXPECT_EQ(file.load(), library);

    const LayoutLibrary empty;
    EXPECT_EQ(empty.version, 1);
    EXPECT_EQ(writeJSON(toJSON(empty)), "{\n  \"layouts\" : [\n\n  ],\n  \"version\" : 1\n}");
    // The version is kept as read; null optionals read as none.
    const auto v2 = decode<LayoutLibrary>(R"({"version": 2, "extra": true, "layouts": [
        {"id": "00000000-0000-0000-0000-000000000001", "name": "n", "hotkey": null, "projectID": null,
         "slots": [{"id": "00000000-0000-0000-0000-00000000000a", "bundleID": "b", "title": "t", "directory": null,
                    "displayID": "d", "unitFrame": [[0, 0, 9], [1, 1]]}]}]})");
    // The text also holds things the reader accepts: an unknown key, a third number in a unit
    // frame's pair and a UUID in lower case.
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(v2.layouts.at(0).slots.at(0).directory, std::nullopt);
    EXPECT_EQ(v2.layouts.at(0).slots.at(0).id, id(10));
    EXPECT_TRUE(writeJSON(toJSON(v2)).ends_with("\"version\" : 2\n}"));
}

// A missing key, a wrong type or an unreadable value has to raise JsonDecodingError rather than be
// replaced by a default.
TEST(LayoutLibrary, StrictDocument) {
    // Holds what a slot requires except unitFrame, so that each case can append its own.
    const std::string slotOK =
        R"("id": "00000000-0000-0000-0000-00000000000A", "bundleID": "b", "title": "t", "displayID": "d")";
    const auto library = [](const std::string& layout) {
        return R"({"version": 1, "layouts": [{"id": "00000000-0000-0000-0000-000000000001", "name": "n", )" +
               layout + "}]}";
    };
    // This text shows that the shared pieces are accepted, so the failures below come from what
    // each case changes.
    const std::string good = library(R"("slots": [{)" + slotOK + R"(, "unitFrame": [[0, 0], [1, 1]]}])");
    EXPECT_EQ(decode<LayoutLibrary>(good).layouts.size(), 1u);
    // Some cases mark a limit against DocumentRoundTrip: a pair of one number fails though one of
    // three passes, and null fails for slots though it passes for hotkey.
    const std::string bad[] = {
        R"({"layouts": []})",
        R"({"version": 1})",
        R"({"version": 1.5, "layouts": []})",
        R"({"version": 1, "layouts": {}})",
        library(R"("slots": [{)" + slotOK + R"(, "unitFrame": [0, 0, 1, 1]}])"),
        library(R"("slots": [{)" + slotOK + R"(, "unitFrame": [[0, 0], [1]]}])"),
        library(R"("slots": [{)" + slotOK + R"(, "unitFrame": [[0, 0], [1, "1"]]}])"),
        library(R"("slots": [{)" + slotOK + "}]"),
        library(R"("slots": [{"id": "00000000-0000-0000-0000-00000000000A", "bundleID": "b", "title": "t",
                              "unitFrame": [[0, 0], [1, 1]]}])"),
        library(R"("slots": [{)" + slotOK + R"(, "directory": 3, "unitFrame": [[0, 0], [1, 1]]}])"),
        library(R"("slots": null)"),
        library(R"("slots": [], "hotkey": {"keyCode": 37, "modifiers": 256})"),
        library(R"("slots": [], "hotkey": {"keyCode": 37})"),
        library(R"("slots": [], "projectID": "0000")"),
        R"({"version": 1, "layouts": [{"id": "x", "name": "n", "slots": []}]})",
        R"({"version": 1, "layouts": [{"id": "00000000-0000-0000-0000-000000000001", "slots": []}]})",
        "[]",
        "",
    };
    for (const auto& text : bad)
        EXPECT_THROW(decode<LayoutLibrary>(text), JsonDecodingError) << text;
}

// The golden text suits this because each optional member is present once and absent once.
TEST(LayoutLibrary, DamagedDocumentsNeverCrash) {
    testing::expectDamagedDocumentsReadOrFail<LayoutLibrary>(golden, 7);
}

} // namespace
} // namespace corvane
