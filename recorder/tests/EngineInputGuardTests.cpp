#include "recorder/EmulatorScreen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recorder/TranscriptProcessor.hpp"

namespace corvane {
namespace {

using Guard = EmulatorScreen::Guard;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What a screen shows: every visible row with its wrapped flag, and the cursor.
std::vector<std::string> shown(const EmulatorScreen& screen) {
    std::vector<std::string> rows;
    for (std::int64_t k = 0; k < screen.visibleRowCount(); ++k) {
        const auto row = screen.row(screen.firstVisibleRow() + k);
        rows.push_back((row->isWrapped ? "~" : "|") + row->text);
    }
    rows.push_back("cursor " + std::to_string(screen.cursorRow() - screen.firstVisibleRow()));
    return rows;
}

// Output the engine handles safely comes out of the guard as the engine alone
// shows it, whether it arrives whole or byte by byte.
TEST(EngineInputGuardTest, RepeatsStringsAndParametersAsTheEngineHasThem) {
    const std::string row(19, '.');
    const std::vector<std::string> cases = {
        "ab\x1b[5bc",
        "x\x1b[b|\x1b[0b",
        "\x1b[1;31m-\x1b[200b",                              // stops at the end of the row
        row + "a\x1b[3bz",                                   // after the last column
        row.substr(2) + "q\x1b[3bz",                         // one cell left
        "\xe4\xb8\xad\x1b[3b|",                              // a wide character
        "\xe4\xb8\xad\x1b[30b|",
        "e\xcc\x81\x1b[2b|",                                 // with its mark
        "a\r\n\x1b[3b",                                      // the last character, on a new line
        "\x1b[?1b\x1b[1 b|",                                 // not a repeat
        "\x1b]0;title\x07" "after",
        "\x1b]2;title\x1b\\after",
        "\x1bP+q544e\x1b\\after",
        "\x1b]0;one\ntwo\x07" "three",                          // a control inside a string acts
        "\x1b]0;cut\x1b[1mbold",                              // a string left by another sequence
        "\x1b]0;cut\x18" "after\x1bP\x1a|",                      // cancelled strings
        "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16mX\x1b[3;5H*", // the most parameters kept
        "\x1b[38:2:1:2:3mX\x1b[2;4H\x1b[2K+",
        "tab\x1b[3I|\x1b[2Z!",
    };
    for (const std::string& text : cases) {
        EmulatorScreen engine(20, 4, 100, Guard::off);
        engine.feed(bytesOf(text));
        EmulatorScreen whole(20, 4);
        whole.feed(bytesOf(text));
        EmulatorScreen pieces(20, 4);
        for (std::size_t k = 0; k < text.size(); ++k) pieces.feed(bytesOf(text).subspan(k, 1));
        EXPECT_EQ(shown(whole), shown(engine)) << text;
        EXPECT_EQ(shown(pieces), shown(engine)) << text;
    }
}

// Real programs' output: the transcript, the screens kept and the last
// screen are the same with and without the guard.
TEST(EngineInputGuardTest, ProgramOutputGivesTheSameTranscript) {
    const std::filesystem::path folder = std::filesystem::path(CORVANE_SOURCE_DIR) / "recorder/tests/programs";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".raw") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int cols = entry.path().stem() == "curses-wide" ? 120 : 80;
        const int rows = entry.path().stem() == "curses-wide" ? 40 : 24;
        // Pieces of an odd size cut through sequences and characters.
        for (const std::size_t size : {std::size_t{4096}, std::size_t{777}}) {
            std::vector<std::string> with;
            std::vector<std::string> without;
            TranscriptProcessor guarded(cols, rows);
            TranscriptProcessor engine(cols, rows, Guard::off);
            for (std::size_t at = 0; at < output.size(); at += size) {
                std::vector<std::uint8_t> a(output.begin() + static_cast<std::ptrdiff_t>(at),
                                            output.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, output.size())));
                std::vector<std::uint8_t> b = a;
                for (const auto& line : guarded.consume(a, 0)) with.push_back(line.text);
                for (const auto& line : engine.consume(b, 0)) without.push_back(line.text);
                for (const auto& line : guarded.assembler.snapshotAlternateScreen(guarded.screen)) with.push_back(line.text);
                for (const auto& line : engine.assembler.snapshotAlternateScreen(engine.screen)) without.push_back(line.text);
            }
            EXPECT_EQ(shown(guarded.screen), shown(engine.screen)) << entry.path();
            for (const auto& line : guarded.assembler.finish(guarded.screen)) with.push_back(line.text);
            for (const auto& line : engine.assembler.finish(engine.screen)) without.push_back(line.text);
            EXPECT_GT(with.size(), 10u) << entry.path();
            EXPECT_EQ(with, without) << entry.path();
        }
    }
    EXPECT_GE(files, 5);
}

// A resize drops the scrolling margins, which the engine keeps even where
// they no longer fit; the cursor and a sequence cut by the resize go on.
TEST(EngineInputGuardTest, AResizeDropsTheMarginsAndKeepsTheCursor) {
    EmulatorScreen screen(20, 12);
    screen.feed(bytesOf("\x1b[11;12r\x1b[9;3H\x1b[1;3"));
    screen.resize(20, 9);
    screen.feed(bytesOf("1mX\nY"));
    // The line feed at the bottom scrolled the whole screen: the margins are gone.
    const std::vector<std::string> rows = shown(screen);
    EXPECT_EQ(rows[7], "|  X" + std::string(17, ' '));
    EXPECT_EQ(rows[8], "|   Y" + std::string(16, ' '));
    EXPECT_EQ(rows[9], "cursor 8");
}

} // namespace
} // namespace corvane
