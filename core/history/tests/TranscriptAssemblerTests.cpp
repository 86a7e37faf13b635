#include "core/history/TranscriptAssembler.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <new>

#include "core/history/tests/FakeTranscriptScreen.hpp"
#include "core/history/tests/TranscriptScenarios.hpp"

namespace corvane {
namespace {

class AssemblerScenarioTest : public testing::TestWithParam<scenario::Scenario> {};

TEST_P(AssemblerScenarioTest, OnTheTestScreen) {
    const scenario::Scenario& s = GetParam();
    FakeTranscriptScreen screen(s.cols, s.rows, s.scrollback);
    EXPECT_EQ(scenario::run(screen, s), s.expected);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AssemblerScenarioTest, testing::ValuesIn(scenario::all()),
                         [](const testing::TestParamInfo<scenario::Scenario>& info) {
                             std::string name;
                             for (const char ch : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// A screen whose rows the test sets one by one.
class ManualScreen final : public TranscriptScreen {
public:
    std::int64_t first = 0;
    std::int64_t top = 0;
    std::int64_t count = 1;
    std::int64_t unsettled = -1; // the top when below 0
    std::int64_t cursor = -1;    // the last visible row when below 0
    std::map<std::int64_t, TranscriptRow> rows;

    std::int64_t firstAvailableRow() const override { return first; }
    std::int64_t firstVisibleRow() const override { return top; }
    std::int64_t firstUnsettledRow() const override { return unsettled < 0 ? top : unsettled; }
    std::int64_t visibleRowCount() const override { return count; }
    bool isAlternateScreen() const override { return false; }
    std::int64_t cursorRow() const override { return cursor < 0 ? top + count - 1 : cursor; }
    std::optional<TranscriptRow> row(std::int64_t at) const override {
        const auto it = rows.find(at);
        if (it == rows.end() || at < first) return std::nullopt;
        return it->second;
    }
};

TEST(TranscriptAssemblerTest, ANewRowAtAFreedRowsAddressIsStillNew) {
    struct Row {
        int unused = 0;
    };
    alignas(Row) unsigned char storage[sizeof(Row)];
    const auto rowIn = [&] {
        return std::shared_ptr<const void>(new (storage) Row{}, [](Row* r) { r->~Row(); });
    };

    TranscriptAssembler assembler(20000);
    ManualScreen screen;
    screen.rows[0] = TranscriptRow{"first", false, rowIn(), 7};
    screen.top = 1;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"first"}}));

    // The first row is freed; the next one takes its storage and even its generation.
    screen.rows.clear();
    screen.first = 1;
    screen.rows[1] = TranscriptRow{"second", false, rowIn(), 7};
    ASSERT_EQ(screen.rows[1].object.get(), static_cast<const void*>(storage));
    screen.top = 2;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"second"}}));
}

TEST(TranscriptAssemblerTest, RowsAboveTheScreenWaitUntilTheScreenSettlesThem) {
    TranscriptAssembler assembler(20000);
    ManualScreen screen;
    for (std::int64_t k = 0; k < 3; ++k)
        screen.rows[k] = TranscriptRow{"row " + std::to_string(k), false, std::make_shared<int>(0), 1};
    screen.top = 3;
    screen.unsettled = 1; // a secret that goes on into the screen may still mask rows 1 and 2
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"row 0"}}));
    screen.unsettled = -1;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"row 1"}, {"row 2"}}));
}

// Rows are as wide as the screen: a row whose last cell is not blank runs
// on into the next one.
TEST(TranscriptAssemblerTest, TheLinesBeforeAMarkerStopWhereALineRunsOnIntoTheCursorsRow) {
    TranscriptAssembler assembler(20000);
    ManualScreen screen;
    const std::vector<std::string> texts{"one    ", "two    ", "full-to", "-the-en", "d      ", "       "};
    for (std::size_t k = 0; k < texts.size(); ++k)
        screen.rows[static_cast<std::int64_t>(k)] = TranscriptRow{texts[k], false, std::make_shared<int>(0), 1};
    screen.count = 6;
    screen.cursor = 4;
    EXPECT_EQ(assembler.linesBeforeMarker(screen), (std::vector<TranscriptAssembler::Line>{{"one"}, {"two"}}));
    // Saved once: they do not come again when they leave the screen.
    screen.top = 6;
    EXPECT_EQ(assembler.collect(screen).lines,
              (std::vector<TranscriptAssembler::Line>{{"full-to"}, {"-the-en"}, {"d"}, {""}}));
}

TEST(TranscriptAssemblerTest, SavedRowsAreForgottenInTheOrderTheyWereFirstSaved) {
    // Saving a rewritten row again keeps its place among the remembered rows.
    TranscriptAssembler assembler(2);
    ManualScreen screen;
    const auto a = std::make_shared<int>(0);
    const auto b = std::make_shared<int>(0);
    screen.rows[0] = TranscriptRow{"a", false, a, 1};
    screen.rows[1] = TranscriptRow{"b", false, b, 1};
    screen.top = 2;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"a"}, {"b"}}));
    screen.rows = {{2, TranscriptRow{"a2", false, a, 2}}};
    screen.first = 2;
    screen.top = 3;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"a2"}}));
    screen.rows = {{3, TranscriptRow{"c", false, std::make_shared<int>(0), 1}}};
    screen.first = 3;
    screen.top = 4;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"c"}}));

    // The third saved row made the assembler forget the first one only.
    screen.rows = {{4, TranscriptRow{"b", false, b, 1}}, {5, TranscriptRow{"a2", false, a, 2}}};
    screen.first = 4;
    screen.count = 2;
    EXPECT_EQ(assembler.screenWillBeWiped(screen), (std::vector<TranscriptAssembler::Line>{{"a2"}}));
}

// Tells when the storage of a row object goes back.
template <class T>
struct FreeingAllocator {
    using value_type = T;
    bool* freed;
    explicit FreeingAllocator(bool* flag) : freed(flag) {}
    template <class U>
    FreeingAllocator(const FreeingAllocator<U>& other) : freed(other.freed) {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) {
        *freed = true;
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const FreeingAllocator<U>& other) const { return freed == other.freed; }
};

TEST(TranscriptAssemblerTest, GoneRowsForgottenEarlyStillCountUntilTheirTurn) {
    TranscriptAssembler assembler(2);
    ManualScreen screen;
    bool aFreed = false;
    auto a = std::allocate_shared<int>(FreeingAllocator<int>(&aFreed), 0);
    const auto b = std::make_shared<int>(0);
    screen.rows[0] = TranscriptRow{"a", false, a, 1};
    screen.rows[1] = TranscriptRow{"b", false, b, 1};
    screen.top = 2;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"a"}, {"b"}}));

    // The first row is gone: its entry lets go of it, and only of it.
    screen.rows.clear();
    a.reset();
    EXPECT_FALSE(aFreed);
    assembler.forgetGoneRows();
    EXPECT_TRUE(aFreed);

    // A third saved row forgets the gone one, as it would have: the second
    // is still remembered, and forgotten by the fourth.
    screen.first = 2;
    screen.rows = {{2, TranscriptRow{"c", false, std::make_shared<int>(0), 1}}};
    screen.top = 3;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"c"}}));
    screen.first = 3;
    screen.rows = {{3, TranscriptRow{"b", false, b, 1}}};
    screen.count = 1;
    EXPECT_TRUE(assembler.screenWillBeWiped(screen).empty());
    screen.first = 4;
    screen.rows = {{4, TranscriptRow{"d", false, std::make_shared<int>(0), 1}}, {5, TranscriptRow{"b", false, b, 1}}};
    screen.top = 5;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"d"}}));
    EXPECT_EQ(assembler.screenWillBeWiped(screen), (std::vector<TranscriptAssembler::Line>{{"b"}}));
}

TEST(TranscriptAssemblerTest, ALogicalRowIsRememberedWholeBeforeOlderRowsAreForgotten) {
    TranscriptAssembler assembler(2);
    ManualScreen screen;
    const auto a = std::make_shared<int>(0);
    const auto b = std::make_shared<int>(0);
    screen.rows[0] = TranscriptRow{"a", false, a, 1};
    screen.rows[1] = TranscriptRow{"b", false, b, 1};
    screen.top = 2;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"a"}, {"b"}}));
    // A new row continued by the first one: the first is stored again in its
    // old place, and then it is the oldest to forget.
    screen.rows = {{2, TranscriptRow{"c", false, std::make_shared<int>(0), 1}}, {3, TranscriptRow{"a", true, a, 1}}};
    screen.first = 2;
    screen.top = 4;
    EXPECT_EQ(assembler.collect(screen).lines, (std::vector<TranscriptAssembler::Line>{{"ca"}}));

    screen.rows = {{4, TranscriptRow{"b", false, b, 1}}};
    screen.first = 4;
    EXPECT_TRUE(assembler.screenWillBeWiped(screen).empty());
}

TEST(TranscriptAssemblerTest, AnAbsentRowIsSkippedAndWrappedRowsAreJoined) {
    // A row that is absent is skipped; the rows after it are still read.
    TranscriptAssembler assembler(20000);
    ManualScreen screen;
    screen.rows[0] = TranscriptRow{"a  \t", false, std::make_shared<int>(0), 1};
    screen.rows[2] = TranscriptRow{"b", false, std::make_shared<int>(0), 1};
    screen.rows[3] = TranscriptRow{"c", true, std::make_shared<int>(0), 1};
    screen.top = 4;
    EXPECT_EQ(assembler.collect(screen).lines,
              (std::vector<TranscriptAssembler::Line>{{"a"}, {"bc"}}));
}

TEST(TranscriptAssemblerTest, ADropSeenBeforeAWipeIsReportedByTheNextCollection) {
    FakeTranscriptScreen screen(10, 2, 2);
    TranscriptAssembler assembler(20000);
    screen.print("1\n2\n3\n4\n5\n6\n");
    const auto lines = assembler.screenWillBeWiped(screen);
    EXPECT_EQ(lines.front().text, "4");
    EXPECT_TRUE(assembler.collect(screen).droppedRows);
    EXPECT_FALSE(assembler.collect(screen).droppedRows);
}

TEST(TranscriptAssemblerTest, SkipToNowLeavesTheRowsAboveTheScreenUnread) {
    FakeTranscriptScreen screen(10, 2, 100);
    TranscriptAssembler assembler(20000);
    screen.print("old\nolder\n");
    assembler.skipToNow(screen);
    screen.print("new\n");
    std::vector<std::string> texts;
    for (const auto& line : assembler.collect(screen).lines) texts.push_back(line.text);
    for (const auto& line : assembler.finish(screen)) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"older", "new"}));
}

TEST(TranscriptAssemblerTest, SkipShownRowsKeepsVisibleRowsOutUntilRewritten) {
    const auto texts = [](const std::vector<TranscriptAssembler::Line>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines) out.push_back(line.text);
        return out;
    };
    // Primary screen: what is on screen at the skip never reaches the
    // transcript, a row rewritten afterwards does.
    FakeTranscriptScreen screen(10, 3, 100);
    TranscriptAssembler assembler(20000);
    screen.print("above\nhidden1\nhidden2\n");
    assembler.skipShownRows(screen);
    screen.print("after\nmore\nend");
    std::vector<std::string> got = texts(assembler.collect(screen).lines);
    for (const auto& text : texts(assembler.finish(screen))) got.push_back(text);
    EXPECT_EQ(got, (std::vector<std::string>{"after", "more", "end"}));

    // Rows still as they were when the snapshot was taken are saved as usual.
    FakeTranscriptScreen kept(10, 3, 100);
    TranscriptAssembler paused(20000);
    kept.print("one\ntwo\n");
    const std::vector<TranscriptAssembler::SavedRow> before = paused.visibleRows(kept);
    kept.print("new");
    const std::vector<TranscriptAssembler::SavedRow> skipped = paused.skipShownRows(kept, before);
    // The screen's text can leave out what was skipped, until it changes.
    EXPECT_EQ(paused.visibleText(kept, skipped), "one\ntwo");
    EXPECT_EQ(paused.visibleText(kept), "one\ntwo\nnew");
    EXPECT_EQ(paused.stillShown(kept, skipped).size(), 1u);
    kept.print("\nlast");
    EXPECT_EQ(paused.visibleText(kept, paused.stillShown(kept, skipped)), "two\nlast");
    std::vector<std::string> keptTexts = texts(paused.collect(kept).lines);
    for (const auto& text : texts(paused.finish(kept))) keptTexts.push_back(text);
    EXPECT_EQ(keptTexts, (std::vector<std::string>{"one", "two", "last"}));

    // Alternate screen: the lines shown at the skip are not snapshotted.
    FakeTranscriptScreen full(10, 3, 100);
    TranscriptAssembler alternate(20000);
    full.enterAlternate();
    full.print("secret\nmenu");
    alternate.skipShownRows(full);
    full.moveTo(2, 0);
    full.print("later");
    EXPECT_EQ(texts(alternate.snapshotAlternateScreen(full)), (std::vector<std::string>{"later"}));
}

TEST(TranscriptAssemblerTest, TextHelpers) {
    EXPECT_EQ(TranscriptAssembler::trimRight("a b \t \t"), "a b");
    EXPECT_EQ(TranscriptAssembler::trimRight(" \n "), " \n");
    EXPECT_EQ(TranscriptAssembler::join({}), "");
    EXPECT_EQ(TranscriptAssembler::join({TranscriptRow{"ab  ", false, nullptr, 0}, TranscriptRow{"  cd ", true, nullptr, 0}}),
              "ab    cd");
}

} // namespace
} // namespace corvane
