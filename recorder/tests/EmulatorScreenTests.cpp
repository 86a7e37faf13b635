#include "recorder/EmulatorScreen.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/history/TranscriptAssembler.hpp"

namespace corvane {
namespace {

// Feeds output the way the transcript processor does: the scanner's
// sequences are completed on the screen right after they are fed.
void write(EmulatorScreen& screen, ControlSequenceScanner& scanner, std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t position = 0;
    for (const auto& match : scanner.scan(bytes)) {
        std::size_t end = match.offset;
        if (end < bytes.size() && bytes[end] == 0x1B) ++end;
        if (end < bytes.size() && bytes[end] == 'c') {
            ++end;
        } else {
            while (end < bytes.size()) {
                const std::uint8_t b = bytes[end++];
                if (b >= 0x40 && b <= 0x7E && b != '[') break;
            }
        }
        screen.feed(bytes.subspan(position, end - position));
        screen.afterSequence(match.kind);
        position = end;
    }
    screen.feed(bytes.subspan(position));
}

struct Resize {
    int cols;
    int rows;
};
using Step = std::variant<std::string, Resize>;

struct Case {
    const char* name;
    int cols;
    int rows;
    std::vector<Step> steps;
    // Every held row from the first available one: text without trailing
    // spaces, "+" in front when the row continues the one above.
    std::vector<std::string> rows_;
    std::int64_t firstAvailable;
    std::int64_t firstVisible;
    std::int64_t cursor;
    bool alternate = false;
    std::size_t scrollback = 100;
};

std::vector<std::string> heldRows(const EmulatorScreen& screen) {
    std::vector<std::string> out;
    const std::int64_t end = screen.firstVisibleRow() + screen.visibleRowCount();
    for (std::int64_t at = screen.firstAvailableRow(); at < end; ++at) {
        const auto row = screen.row(at);
        if (!row) {
            out.push_back("<none>");
            continue;
        }
        out.push_back((row->isWrapped ? "+" : "") + TranscriptAssembler::trimRight(row->text));
    }
    return out;
}

TEST(EmulatorScreenTest, RowsIndicesAndFlags) {
    const std::vector<Case> cases = {
        {"a long line wrapped over three rows", 10, 4, {"0123456789abcdefghijKLMNO"},
         {"0123456789", "+abcdefghij", "+KLMNO", ""}, 0, 0, 2},
        {"the same line written in three pieces", 10, 4, {"0123456789", "abcdefghij", "KLMNO"},
         {"0123456789", "+abcdefghij", "+KLMNO", ""}, 0, 0, 2},
        {"CR LF at the bottom row scrolls without wrapping", 5, 3, {"a\r\nb\r\nc\r\nd\r\ne"},
         {"a", "b", "c", "d", "e"}, 0, 2, 4},
        {"a full row followed by CR LF is not wrapped", 5, 2, {"abcde\r\nfghij\r\nk"},
         {"abcde", "fghij", "k"}, 0, 1, 2},
        {"a wrap at the bottom row", 5, 2, {"x\r\nabcdefg"}, {"x", "abcde", "+fg"}, 0, 1, 2},
        {"a wide character that does not fit goes to the next row", 5, 3,
         {"abcd\xE4\xB8\x80z"}, {"abcd", "+\xE4\xB8\x80z", ""}, 0, 0, 1},
        {"wide and combining characters", 10, 2, {"e\xCC\x81x \xE4\xB8\x80\xE4\xBA\x8C!", "\xCC\x82"},
         {"e\xCC\x81x \xE4\xB8\x80\xE4\xBA\x8C!\xCC\x82", ""}, 0, 0, 0},
        {"a scroll region moves rows inside it and keeps no scrollback", 5, 4,
         {"1\r\n2\r\n3\r\n4", "\x1b[2;3r\x1b[3;1H\n", "\x1b[r"}, {"1", "3", "", "4"}, 0, 0, 0},
        {"reverse index at the top inserts a blank row", 5, 3, {"1\r\n2\r\n3", "\x1b[H\x1bM"}, {"", "1", "2"}, 0, 0, 0},
        {"deleting characters moves the rest of the row", 8, 1, {"abcdef", "\x1b[1;2H\x1b[2P"}, {"adef"}, 0, 0, 0},
        {"on the alternate screen with ?1049", 6, 3, {"main\r\n", "\x1b[?1049h", "alt"}, {"", "alt", ""}, 0, 0, 1,
         true},
        {"back from the alternate screen with ?1049", 6, 3, {"main\r\n", "\x1b[?1049hfull\r\n\r\n\r\nscroll", "\x1b[?1049l"},
         {"main", "", ""}, 0, 0, 1},
        {"a round trip with ?1047", 6, 3, {"main\r\n", "\x1b[?1047hfull", "\x1b[?1047l"}, {"main", "", ""}, 0, 0, 1},
        {"on the alternate screen with ?47", 6, 3, {"main\r\n", "\x1b[?47hfull"}, {"", "full", ""}, 0, 0, 1, true},
        {"back from the alternate screen with ?47", 6, 3, {"main\r\n", "\x1b[?47hfull", "\x1b[?47l"},
         {"main", "", ""}, 0, 0, 1},
        {"clearing the scrollback keeps the visible rows and their indices", 5, 2,
         {"1\r\n2\r\n3\r\n4\r\n5", "\x1b[3J"}, {"4", "5"}, 3, 3, 4},
        {"a reset on the alternate screen leaves it for a blank main screen", 5, 2,
         {"1\r\n2\r\n3", "\x1b[?1049hvim", "\x1b" "c"}, {"", ""}, 1, 1, 1},
        {"a reset on the main screen blanks it and clears the scrollback", 5, 2, {"1\r\n2\r\n3", "\x1b" "c"},
         {"", ""}, 1, 1, 1},
        {"a smaller screen drops blank rows below the cursor, then rows leave the top", 5, 4,
         {"a\r\nb\r\nc", Resize{5, 2}}, {"a", "b", "c"}, 0, 1, 2},
        {"a larger screen adds blank rows below", 5, 2, {"a\r\nb\r\nc", Resize{5, 4}}, {"a", "b", "c", "", ""}, 0, 1, 2},
        {"fewer columns crop the rows", 10, 2, {"abcdefgh\r\nxy", Resize{5, 2}}, {"abcde", "xy"}, 0, 0, 1},
        {"a wide character cut by fewer columns goes", 10, 1, {"abcd\xE4\xB8\x80z", Resize{5, 1}}, {"abcd"}, 0, 0, 0},
        {"more columns pad the rows", 4, 2, {"abcd", Resize{8, 2}, "\r\nxyz"}, {"abcd", "xyz"}, 0, 0, 1},
        {"C1 controls take one cell and never leave the row", 6, 1, {"ab\xC2\x85", "\xC2\x85\xC2\x85\xC2\x85XYZ"},
         {"Z\xC2\x85\xC2\x85"}, 0, 0, 0},
        {"rows trimmed at the scrollback limit raise the first available row", 5, 2,
         {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"}, {"3", "4", "5", "6", "7"}, 2, 5, 6, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorScreen screen(c.cols, c.rows, c.scrollback);
        ControlSequenceScanner scanner;
        for (const Step& step : c.steps) {
            if (const auto* text = std::get_if<std::string>(&step))
                write(screen, scanner, *text);
            else
                screen.resize(std::get<Resize>(step).cols, std::get<Resize>(step).rows);
        }
        EXPECT_EQ(heldRows(screen), c.rows_);
        EXPECT_EQ(screen.firstAvailableRow(), c.firstAvailable);
        EXPECT_EQ(screen.firstVisibleRow(), c.firstVisible);
        EXPECT_EQ(screen.cursorRow(), c.cursor);
        EXPECT_EQ(screen.isAlternateScreen(), c.alternate);
    }
}

TEST(EmulatorScreenTest, RowsKeepTheirObjectsAsTheyScrollAndAcrossTheAlternateScreen) {
    EmulatorScreen screen(10, 3);
    ControlSequenceScanner scanner;
    write(screen, scanner, "first\r\nsecond\r\n");
    const auto first = screen.row(0);
    const auto second = screen.row(1);
    ASSERT_TRUE(first && second);
    write(screen, scanner, "\x1b[?1049hfull screen\r\n\r\n\r\n\x1b[?1049l");
    write(screen, scanner, "third\r\nfourth\r\nfifth\r\n");
    ASSERT_EQ(screen.firstVisibleRow(), 3);
    const auto firstAgain = screen.row(0);
    const auto secondAgain = screen.row(1);
    ASSERT_TRUE(firstAgain && secondAgain);
    EXPECT_EQ(firstAgain->object, first->object);
    EXPECT_EQ(firstAgain->generation, first->generation);
    EXPECT_EQ(firstAgain->text, first->text);
    EXPECT_EQ(secondAgain->object, second->object);
    EXPECT_NE(first->object, second->object);
}

TEST(EmulatorScreenTest, RewritingARowChangesItsGenerationOnly) {
    EmulatorScreen screen(10, 3);
    ControlSequenceScanner scanner;
    write(screen, scanner, "before\r\n");
    const auto row = screen.row(0);
    write(screen, scanner, "\x1b[1;1Hafter\x1b[K");
    const auto rewritten = screen.row(0);
    EXPECT_EQ(rewritten->object, row->object);
    EXPECT_NE(rewritten->generation, row->generation);
    EXPECT_EQ(TranscriptAssembler::trimRight(rewritten->text), "after");
}

TEST(EmulatorScreenTest, AResizeChangesTheGenerationOnlyOfRowsWhoseTextItCuts) {
    EmulatorScreen screen(10, 3);
    ControlSequenceScanner scanner;
    write(screen, scanner, "short\r\nlonger row");
    const auto shortRow = screen.row(0);
    const auto longRow = screen.row(1);
    screen.resize(20, 3);
    EXPECT_EQ(screen.row(0)->generation, shortRow->generation);
    EXPECT_EQ(screen.row(1)->generation, longRow->generation);
    screen.resize(6, 3);
    EXPECT_EQ(screen.row(0)->generation, shortRow->generation);
    EXPECT_NE(screen.row(1)->generation, longRow->generation);
    EXPECT_EQ(screen.row(1)->text, "longer");
}

TEST(EmulatorScreenTest, TextOfCells) {
    using Cell = EmulatorScreen::Cell;
    EmulatorScreen::Line line;
    line.clusters = {U"e\u0301"};
    line.cells = {Cell{U'a', 0},      Cell{U'\u4E00', 0},  Cell{Cell::continuation, 0}, Cell{Cell::blank, 0},
                  Cell{U'e', 1},      Cell{0xD800, 0},     Cell{0x110000, 0},          Cell{U'\u00E9', 0}};
    EXPECT_EQ(EmulatorScreen::text(line), "a\xE4\xB8\x80 e\xCC\x81  \xC3\xA9");
    EmulatorScreen::Line blank;
    blank.cells.resize(4);
    EXPECT_EQ(EmulatorScreen::text(blank), "    ");
}

TEST(EmulatorScreenTest, SizesAreKeptWithinBounds) {
    EmulatorScreen tiny(0, 0);
    EXPECT_EQ(tiny.cols(), 2);
    EXPECT_EQ(tiny.rows(), 1);
    EmulatorScreen huge(1 << 30, 1 << 30);
    EXPECT_EQ(huge.cols(), EmulatorScreen::maxCols);
    EXPECT_EQ(huge.rows(), EmulatorScreen::maxRows);
    tiny.resize(-5, 100000);
    EXPECT_EQ(tiny.cols(), 2);
    EXPECT_EQ(tiny.rows(), EmulatorScreen::maxRows);
}

// Also reads the screen the way the recorder does, so the assembler meets
// every kind of screen the engine can produce.
TEST(EmulatorScreenTest, ArbitraryOutputKeepsTheScreenConsistent) {
    std::mt19937 random(77);
    const std::vector<std::string> pieces = {
        "\x1b[2J", "\x1b[3J", "\x1b" "c", "\x1b[?1049h", "\x1b[?1049l", "\x1b[?47h", "\x1b[?47l", "\x1b[2;5r",
        "\x1b[r", "\x1bM", "\x1b[L", "\x1b[M", "\x1b[P", "\x1b[@", "\x1b[5;70H", "\r\n", "\xE4\xB8\x80",
        "e\xCC\x81", "\xC2\x85", "\x1b[K", "\x1b[1J", "\x1b#8", "\t", "\x08",
    };
    for (int round = 0; round < 40; ++round) {
        EmulatorScreen screen(3 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 8), 5);
        ControlSequenceScanner scanner;
        TranscriptAssembler assembler(50);
        std::int64_t lastVisible = screen.firstVisibleRow();
        std::int64_t lastAvailable = screen.firstAvailableRow();
        for (int step = 0; step < 200; ++step) {
            std::string text;
            if (random() % 4 == 0) {
                for (int k = 0; k < 12; ++k) text += static_cast<char>(random() % 256);
            } else {
                text = pieces[random() % pieces.size()] + std::string(random() % 15, static_cast<char>('a' + step % 26));
            }
            switch (random() % 6) {
            case 0:
                assembler.screenWillBeWiped(screen);
                write(screen, scanner, text);
                assembler.screenWiped(screen, random() % 2 == 0);
                break;
            case 1:
                assembler.alternateScreenWillOpen(screen);
                write(screen, scanner, text);
                assembler.snapshotAlternateScreen(screen);
                break;
            default:
                write(screen, scanner, text);
                break;
            }
            assembler.clock = step * 0.1;
            for (const auto& line : assembler.collect(screen).lines) ASSERT_EQ(line.text, TranscriptAssembler::trimRight(line.text));
            if (random() % 25 == 0) screen.resize(2 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 8));
            ASSERT_GE(screen.firstVisibleRow(), lastVisible);
            ASSERT_GE(screen.firstAvailableRow(), lastAvailable);
            ASSERT_LE(screen.firstAvailableRow(), screen.firstVisibleRow());
            ASSERT_GE(screen.cursorRow(), screen.firstVisibleRow());
            ASSERT_LT(screen.cursorRow(), screen.firstVisibleRow() + screen.visibleRowCount());
            lastVisible = screen.firstVisibleRow();
            lastAvailable = screen.firstAvailableRow();
            for (std::int64_t at = screen.firstAvailableRow(); at < lastVisible + screen.visibleRowCount(); ++at)
                ASSERT_TRUE(screen.row(at).has_value());
            ASSERT_FALSE(screen.row(lastVisible + screen.visibleRowCount()).has_value());
        }
        assembler.finish(screen);
    }
}

} // namespace
} // namespace corvane
