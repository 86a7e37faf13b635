/*
 * Exercises the undo and redo stacks of window arrangements and the JSON document that stores
 * them. Most stack tests record snapshots with one window each, then call undo or redo with the
 * current state and the set of live window numbers, and check both the returned snapshot and what
 * moved between the stacks. The document tests build JSON text from small string helpers, decode
 * it through one shared function and look at the resulting stacks or at the error thrown. Stacks
 * grow at the back, so front is the oldest entry and back is the next one to be offered.
 */
#include "core/arrange/ArrangementHistory.hpp"
#include "core/arrange/tests/ArrangementTestSupport.hpp"
#include "core/base/Files.hpp"
#include "core/base/JSONFile.hpp"
#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using testing::snapshot;

const Uuid projectA = *Uuid::fromString("11111111-2222-3333-4444-555555555555");

// A distinct one-window snapshot per n.
ArrangementSnapshot step(int n) {
    // Steps lie 10 points apart, well beyond the 2 points within which two frames count as
    // matching. Undo therefore never mistakes one step for its neighbour, and a test that needs a
    // match has to build its own frame.
    return snapshot({{1, Rect(n * 10.0, 0, 400, 300)}});
}

// Holds the one window number that step uses, so restricting a step to it removes nothing and the
// restored snapshot can be compared with the recorded one directly.
const std::set<std::uint32_t> live1 = {1};

// A capacity of zero or less is raised to 1 instead of being refused, so even such a history can
// hold one entry.
TEST(ArrangementHistory, CapacityIsAtLeastOne) {
    struct Case {
        std::int64_t given;
        std::int64_t kept;
    };
    for (const auto c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{50, 50}}) {
        EXPECT_EQ(ArrangementHistory(c.given).capacity(), c.kept) << c.given;
    }
    EXPECT_EQ(ArrangementHistory().capacity(), ArrangementHistory::defaultCapacity);
    EXPECT_EQ(ArrangementHistory::defaultCapacity, 50);
}

// Records steps 0 to 50, one more than fits, so step 0 falls off the front and steps 1 to 50
// remain.
TEST(ArrangementHistory, RecordKeepsTheNewestUpToCapacity) {
    ArrangementHistory h(50);
    for (int i = 0; i < 51; ++i)
        h.record(step(i));
    ASSERT_EQ(h.undoStack().size(), 50u);
    EXPECT_EQ(h.undoStack().front(), step(1));
    EXPECT_EQ(h.undoStack().back(), step(50));

    // The given 0 becomes a capacity of 1, so the second record pushes out the first.
    ArrangementHistory one(0);
    one.record(step(1));
    one.record(step(2));
    ASSERT_EQ(one.undoStack().size(), 1u);
    EXPECT_EQ(one.undoStack().back(), step(2));
}

// Recording marks a new change, after which the old redo states no longer follow from the present
// one. That holds even when the snapshot itself is not worth keeping, so the redo stack has to be
// emptied before or regardless of the early exit for empty and repeated snapshots.
TEST(ArrangementHistory, RecordSkipsEmptyAndRepeatedButAlwaysClearsRedo) {
    for (const bool repeatTop : {true, false}) {
        ArrangementHistory h;
        h.record(step(1));
        h.record(step(2));
        // The current state, step 9, is far from both entries, so undo takes step 2 off the stack
        // and puts step 9 on redo. Step 1 is left as the top, which is what the repeated case
        // records again.
        ASSERT_TRUE(h.undo(step(9), live1));
        ASSERT_EQ(h.redoStack().size(), 1u);
        const auto undoBefore = h.undoStack();
        h.record(repeatTop ? undoBefore.back() : ArrangementSnapshot::empty());
        EXPECT_EQ(h.undoStack(), undoBefore) << repeatTop;
        EXPECT_TRUE(h.redoStack().empty()) << repeatTop;
    }
}

// The two frames differ by 1.5 points, which undo would treat as a match. Record uses plain
// equality instead, so small moves are not lost when they are recorded.
TEST(ArrangementHistory, RecordComparesExactly) {
    ArrangementHistory h;
    const auto a = snapshot({{1, Rect(100, 100, 400, 300)}});
    const auto moved = snapshot({{1, Rect(101.5, 100, 400, 300)}});
    h.record(a);
    h.record(moved);
    EXPECT_EQ(h.undoStack().size(), 2u);
}

// An entry with no live window left can restore nothing. Undo throws such entries away while it
// searches, even when it ends up returning nothing, and in that case it does not push the current
// state to redo either.
TEST(ArrangementHistory, UndoDropsEntriesWhoseWindowsAreGone) {
    ArrangementHistory h;
    h.record(snapshot({{1, Rect(0, 0, 10, 10)}}));
    h.record(snapshot({{2, Rect(0, 0, 10, 10)}, {3, Rect(0, 0, 10, 10)}}));
    const auto current = snapshot({{7, Rect(0, 0, 10, 10)}});
    EXPECT_FALSE(h.canUndo(current, {7}));
    EXPECT_FALSE(h.undo(current, {7}));
    EXPECT_TRUE(h.undoStack().empty());
    EXPECT_TRUE(h.redoStack().empty());
}

// Undoing to a state that is already on screen would look like nothing happened, so undo passes
// over it. With the window at (21, 1), step 2 at (20, 0) is discarded and step 1 is returned.
TEST(ArrangementHistory, UndoSkipsMatchingEntriesForGood) {
    ArrangementHistory h;
    h.record(step(1));
    h.record(step(2));
    // The top is within 2 points of where the window is now.
    const auto current = snapshot({{1, Rect(21, 1, 400, 300)}});
    EXPECT_TRUE(h.canUndo(current, live1));
    const auto restored = h.undo(current, live1);
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, step(1));
    EXPECT_TRUE(h.undoStack().empty());
    ASSERT_EQ(h.redoStack().size(), 1u);
    EXPECT_EQ(h.redoStack().back(), current);

    // Redo offers the state that was current at the undo, not the skipped entry.
    const auto redone = h.redo(step(1), live1);
    ASSERT_TRUE(redone);
    EXPECT_EQ(*redone, current);
    EXPECT_EQ(h.undoStack(), std::vector{step(1)});
    EXPECT_TRUE(h.redoStack().empty());
}

// The two directions treat missing windows differently. What is returned is cut down to live
// windows, since the others cannot be moved, while the current state is stored complete so that
// redo can bring all of it back.
TEST(ArrangementHistory, UndoRestrictsToLiveWindowsButPushesCurrentWhole) {
    ArrangementHistory h;
    auto recorded = snapshot({{1, Rect(0, 0, 10, 10)}, {2, Rect(50, 0, 10, 10)}, {3, Rect(90, 0, 10, 10)}});
    recorded.restoresOrder = true;
    recorded.opened = {2, 3};
    h.record(recorded);

    const auto current = snapshot({{1, Rect(500, 0, 10, 10)}, {3, Rect(90, 0, 10, 10), true}, {4, Rect()}});
    // Window 2 is gone, so it leaves both the windows and the opened set. Window 4 is live but was
    // not recorded, so it does not appear in the result.
    const auto restored = h.undo(current, {1, 3, 4});
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, recorded.restricted({1, 3, 4}));
    EXPECT_EQ(restored->opened, (std::set<std::uint32_t>{3}));

    ASSERT_EQ(h.redoStack().size(), 1u);
    auto expectedBack = current;
    // The pushed state takes on restoresOrder from the entry being undone. Without it, redo would
    // put the frames back but leave the stacking that undo had changed.
    expectedBack.restoresOrder = true;
    EXPECT_EQ(h.redoStack().back(), expectedBack);
}

// The reverse of the case above: the entry does not restore the order but the current state does.
// The flag is combined, not overwritten, so a true value on either side survives.
TEST(ArrangementHistory, PushedCurrentKeepsItsOwnRestoresOrder) {
    ArrangementHistory h;
    h.record(step(1));
    auto current = step(5);
    current.restoresOrder = true;
    ASSERT_TRUE(h.undo(current, live1));
    EXPECT_TRUE(h.redoStack().back().restoresOrder);
}

// Equality with a new history covers the capacity and both stacks, which shows that failed calls
// leave no trace.
TEST(ArrangementHistory, NothingToDoLeavesTheStacks) {
    ArrangementHistory h;
    EXPECT_FALSE(h.canUndo(step(1), live1));
    EXPECT_FALSE(h.undo(step(1), live1));
    EXPECT_FALSE(h.canRedo(step(1), live1));
    EXPECT_FALSE(h.redo(step(1), live1));
    EXPECT_EQ(h, ArrangementHistory());
}

// canUndo has to reach the same answer as undo without discarding the entries it passes over,
// since it may be asked many times between two changes. The copy taken here would differ if the
// matching top were dropped.
TEST(ArrangementHistory, CanUndoAgreesWithUndoAndChangesNothing) {
    ArrangementHistory h;
    h.record(step(1));
    h.record(step(2));
    h.record(step(3));
    const auto before = h;
    // The top matches the current state; the older entries do not.
    const auto current = snapshot({{1, Rect(31, 0, 400, 300)}});
    EXPECT_TRUE(h.canUndo(current, live1));
    EXPECT_EQ(h, before);
    // With no live windows no entry can be restored, however far it is from the current state.
    EXPECT_FALSE(h.canUndo(current, {}));
    EXPECT_FALSE(h.canRedo(current, live1));

    // An entry that matches is no reason to offer undo.
    ArrangementHistory onlyMatching;
    onlyMatching.record(step(3));
    EXPECT_FALSE(onlyMatching.canUndo(current, live1));
    EXPECT_FALSE(onlyMatching.undo(current, live1));
}

// Each undo moves one place from the undo stack to the redo stack, so the two together stay within
// the capacity of 3 and a full walk back and forth loses nothing. Feeding each result in as the
// next current state imitates a user pressing undo repeatedly.
TEST(ArrangementHistory, UndoAndRedoAcrossTheCapacity) {
    ArrangementHistory h(3);
    for (int i = 0; i < 5; ++i)
        h.record(step(i));
    EXPECT_EQ(h.undoStack(), (std::vector{step(2), step(3), step(4)}));

    // Walk back to the oldest kept entry, then forward again.
    auto current = step(5);
    for (int expected : {4, 3, 2}) {
        const auto r = h.undo(current, live1);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, step(expected));
        current = *r;
        EXPECT_LE(h.undoStack().size() + h.redoStack().size(), 3u);
    }
    // The oldest entry, step 2, is now the current state and the undo stack is empty. Steps 0 and
    // 1 were pushed out while recording and cannot be reached.
    EXPECT_FALSE(h.undo(current, live1));
    for (int expected : {3, 4, 5}) {
        const auto r = h.redo(current, live1);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, step(expected));
        current = *r;
    }
    EXPECT_FALSE(h.canRedo(current, live1));
    // After the walk forward the undo stack is the same as before the first undo, with step 5 as
    // the current state once more.
    EXPECT_EQ(h.undoStack(), (std::vector{step(2), step(3), step(4)}));
}

// The undo call puts an entry on each stack first, so the comparison with a new history proves
// that both are emptied.
TEST(ArrangementHistory, ClearKeepsCapacity) {
    ArrangementHistory h(7);
    h.record(step(1));
    h.record(step(2));
    ASSERT_TRUE(h.undo(step(3), live1));
    h.clear();
    EXPECT_EQ(h, ArrangementHistory(7));
}

std::string golden() {
    return readFile(std::string(CORVANE_TESTDATA_DIR) + "/arrange/history.json");
}

// Parsing and decoding are separate steps. The malformed documents further down are all valid
// JSON, so their errors come from the decoding step.
ArrangementHistory decodeHistory(const std::string& text) {
    const JsonValue value = parseJSON(text);
    return JsonReader(value).decode<ArrangementHistory>();
}

// Guards the stored format in both directions: the fixture must decode to known values, and saving
// those values must give back the very same text. A change in key order, spacing or number format
// shows up here even if decoding still works.
TEST(ArrangementHistoryDocument, RoundTripsByteForByte) {
    const std::string text = golden();
    const auto history = decodeHistory(text);

    EXPECT_EQ(history.capacity(), 50);
    ASSERT_EQ(history.undoStack().size(), 2u);
    ASSERT_EQ(history.redoStack().size(), 1u);
    auto first = snapshot({{4242, Rect(8, 33, 708, 859)}, {17, Rect(-1440.5, 0, 720, 900), true}});
    first.activeProject = projectA;
    first.restoresOrder = true;
    first.opened = {17};
    EXPECT_EQ(history.undoStack()[0], first);
    // The window number is the largest that fits in 32 unsigned bits. The frame mixes a fraction,
    // a very small width and a large height, whose written forms must come back unchanged.
    EXPECT_EQ(history.undoStack()[1], snapshot({{4294967295u, Rect(0.1, 25, 1e-05, 1000000)}}));
    // Decoding accepts an empty snapshot, although record would skip one.
    EXPECT_EQ(history.redoStack()[0], ArrangementSnapshot::empty());

    // Saved as the document and loaded back.
    testing::TempDir dir;
    JSONFile<ArrangementHistory> file(dir / "Corvane" / "history.json");
    // Nothing has been saved yet, so load must give an empty result and not throw.
    EXPECT_FALSE(file.load());
    file.save(history);
    EXPECT_EQ(readFile(file.url), text);
    EXPECT_EQ(file.load(), history);
}

// The windows are recorded as 30, 2, 100 to show that the written list is sorted by number, which
// keeps the document the same for equal histories.
TEST(ArrangementHistoryDocument, WindowNumbersAreWrittenAscending) {
    ArrangementHistory h;
    auto s = snapshot({{30, Rect(0, 0, 1, 1)}, {2, Rect(0, 0, 1, 1)}, {100, Rect(0, 0, 1, 1)}});
    s.opened = {100, 2};
    h.record(s);
    const JsonValue v = toJSON(h);
    const auto& snap = v.ifObject()->at("undoStack").ifArray()->at(0);
    const auto& flat = *snap.ifObject()->at("windows").ifArray();
    // The list is flat, with each window number followed by its state. Three windows give six
    // elements, and the numbers sit at indexes 0, 2 and 4.
    ASSERT_EQ(flat.size(), 6u);
    EXPECT_EQ(*flat[0].ifInteger(), 2);
    EXPECT_EQ(*flat[2].ifInteger(), 30);
    EXPECT_EQ(*flat[4].ifInteger(), 100);
    EXPECT_EQ(snap.ifObject()->at("opened"), (JsonValue::Array{2, 100}));
    // The stacking order is kept as recorded.
    EXPECT_EQ(snap.ifObject()->at("order"), (JsonValue::Array{30, 2, 100}));
}

// A history document around one snapshot object.
std::string withSnapshot(const std::string& snapshotText, const std::string& capacity = "50") {
    // Both arguments are pasted in as raw JSON, so a caller can pass an invalid snapshot or a
    // capacity such as -3. The snapshot becomes entry 0 of the undo stack.
    return R"({"capacity": )" + capacity + R"(, "redoStack": [], "undoStack": [)" + snapshotText + "]}";
}

// The frame is two nested pairs; a flat list of four numbers is refused.
const char* const stateText = R"({"frame": [[1, 2], [3, 4]], "isMinimized": false})";

// The extra text follows the last key directly, so it must start with its own comma.
std::string snapshotText(const std::string& windows, const std::string& extra = "") {
    return R"({"windows": )" + windows + R"(, "order": [], "restoresOrder": false, "opened": [])" + extra +
           "}";
}

TEST(ArrangementHistoryDocument, DecodingRules) {
    // A window number given twice keeps its last state.
    auto h = decodeHistory(withSnapshot(snapshotText(
        std::string("[5, ") + stateText + R"(, 5, {"frame": [[9, 9], [9, 9]], "isMinimized": true}])")));
    // The first state for window 5 has the frame (1, 2, 3, 4) and is not minimised; the second one
    // replaces it whole.
    EXPECT_EQ(h.undoStack()[0].windows.at(5), (WindowState{Rect(9, 9, 9, 9), true}));

    // activeProject: absent or null is none; lower case reads.
    EXPECT_FALSE(decodeHistory(withSnapshot(snapshotText("[]", R"(, "activeProject": null)")))
                     .undoStack()[0]
                     .activeProject);
    EXPECT_EQ(decodeHistory(withSnapshot(snapshotText(
                                "[]", R"(, "activeProject": "11111111-2222-3333-4444-555555555555")")))
                  .undoStack()[0]
                  .activeProject,
              projectA);
    // The project used before has digits only and cannot show how letters are read, so this one is
    // made of letters.
    EXPECT_EQ(decodeHistory(withSnapshot(snapshotText(
                                "[]", R"(, "activeProject": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")")))
                  .undoStack()[0]
                  .activeProject,
              Uuid::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

    // Repeated opened numbers collapse; unknown keys are ignored.
    const auto opened = decodeHistory(withSnapshot(R"({"windows": [], "order": [3, 1], "restoresOrder": true,
        "opened": [4, 4, 2], "note": "x"})"));
    // The opened numbers form a set, so 4, 4, 2 becomes 2 and 4. The order stays a list and keeps
    // 3 before 1, even though the document has no windows with those numbers.
    EXPECT_EQ(opened.undoStack()[0].opened, (std::set<std::uint32_t>{2, 4}));
    EXPECT_EQ(opened.undoStack()[0].order, (std::vector<std::uint32_t>{3, 1}));
}

// The limit on the capacity holds for decoding as well as for the constructor. The raised value is
// also what gets written, so the next save replaces the 0 or -3 with 1.
TEST(ArrangementHistoryDocument, CapacityBelowOneReadsAsOne) {
    for (const char* capacity : {"0", "-3"}) {
        auto h = decodeHistory(withSnapshot(snapshotText(std::string("[1, ") + stateText + "]"), capacity));
        EXPECT_EQ(h.capacity(), 1) << capacity;
        // Recording still works and keeps one entry.
        h.record(step(1));
        h.record(step(2));
        EXPECT_EQ(h.undoStack(), std::vector{step(2)});
        EXPECT_EQ(writeJSON(toJSON(h)).find("\"capacity\" : 1,") != std::string::npos, true);
    }
}

// Decoding does not trim, so a document with two entries and a capacity of 1 loads complete. The
// next record then has to remove as many entries as needed, not just one: here both old entries go
// and only the new step stays.
TEST(ArrangementHistoryDocument, MoreEntriesThanCapacityAreKeptUntilTheNextRecord) {
    const std::string one = snapshotText(std::string("[1, ") + stateText + "]");
    const std::string two = snapshotText(std::string("[2, ") + stateText + "]");
    auto h = decodeHistory(R"({"capacity": 1, "redoStack": [], "undoStack": [)" + one + "," + two + "]}");
    EXPECT_EQ(h.undoStack().size(), 2u);
    h.record(step(1));
    EXPECT_EQ(h.undoStack(), std::vector{step(1)});
}

TEST(ArrangementHistoryDocument, MalformedDocumentsFail) {
    const std::string good = snapshotText(std::string("[1, ") + stateText + "]");
    // The first six break the outer document: a missing key, a capacity that is not an integer, or
    // a top level that is no object. The next group breaks the windows list, with a number lacking
    // its state, numbers outside 0 to 4294967295 or of the wrong type, and incomplete or mistyped
    // states. The rest break the remaining snapshot fields, of which activeProject alone may be
    // absent.
    const std::string cases[] = {
        R"({"capacity": 50, "undoStack": []})",
        R"({"capacity": 50, "redoStack": []})",
        R"({"undoStack": [], "redoStack": []})",
        R"({"capacity": 50.5, "undoStack": [], "redoStack": []})",
        R"({"capacity": "50", "undoStack": [], "redoStack": []})",
        R"([])",
        withSnapshot(snapshotText(std::string("[1, ") + stateText + ", 2]")),
        withSnapshot(snapshotText(std::string("[-1, ") + stateText + "]")),
        withSnapshot(snapshotText(std::string("[4294967296, ") + stateText + "]")),
        withSnapshot(snapshotText(std::string("[1.5, ") + stateText + "]")),
        withSnapshot(snapshotText(std::string("[\"1\", ") + stateText + "]")),
        withSnapshot(snapshotText(R"([1, {"frame": [[1, 2], [3, 4]]}])")),
        withSnapshot(snapshotText(R"([1, {"frame": [1, 2, 3, 4], "isMinimized": false}])")),
        withSnapshot(snapshotText(R"([1, {"frame": [[1, 2], [3, 4]], "isMinimized": 0}])")),
        withSnapshot(snapshotText("{}")),
        withSnapshot(snapshotText("[]", R"(, "activeProject": "not-a-uuid")")),
        withSnapshot(R"({"windows": [], "restoresOrder": false, "opened": []})"),
        withSnapshot(R"({"windows": [], "order": [], "opened": []})"),
        withSnapshot(R"({"windows": [], "order": [], "restoresOrder": false})"),
        withSnapshot(R"({"windows": [], "order": [-2], "restoresOrder": false, "opened": []})"),
        withSnapshot(R"({"windows": [], "order": [], "restoresOrder": null, "opened": []})"),
        withSnapshot("null"),
    };
    // The unbroken form of the same text must decode, or the failures below could come from the
    // helpers and not from the fault placed in each case.
    EXPECT_NO_THROW(decodeHistory(withSnapshot(good)));
    for (const auto& text : cases)
        EXPECT_THROW(decodeHistory(text), JsonDecodingError) << text;
}

} // namespace
} // namespace corvane
