#include "recorder/ScreenRegions.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Rows of a screen as text, each padded with blanks to the width.
std::vector<std::shared_ptr<ScreenLine>> screen(const std::vector<std::u32string>& rows, std::size_t cols) {
    std::vector<std::shared_ptr<ScreenLine>> lines;
    for (const std::u32string& text : rows) {
        auto line = std::make_shared<ScreenLine>();
        line->cells.resize(cols);
        for (std::size_t col = 0; col < text.size() && col < cols; ++col)
            line->cells[col].ch = text[col] == U' ' ? ScreenCell::blank : text[col];
        line->generation = lines.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The texts of the chains found.
std::vector<std::string> chainTexts(const std::vector<std::u32string>& rows, std::size_t cols) {
    const auto lines = screen(rows, cols);
    ScreenRegions regions;
    regions.find(lines);
    std::vector<std::string> texts;
    std::string text;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < regions.chainCount(); ++k) {
        regions.text(lines, k, text, starts);
        texts.push_back(text);
    }
    return texts;
}

struct Case {
    const char* name;
    std::size_t cols;
    std::vector<std::u32string> rows;
    std::vector<std::string> chains;
};

TEST(ScreenRegions, ARegionsTextGoesOnInItsNextRowAfterItsFrameNumberColumnOrIndent) {
    const std::vector<Case> cases{
        {"panes side by side, the right one's text broken at the screen's edge", 20,
         {U"$ ls     │$ cat k.tx", U"a.txt    │t", U"$        │ab=ghp_Zq7", U"         │Xp3", U"         │$"},
         {"$ ls\na.txt\n$\n", "$ cat k.txt\nab=ghp_Zq7Xp3\n$\n"}},
        {"the left pane's text broken at the frame", 20,
         {U"abc=ghp_Z│$", U"q7Xp3    │$"},
         {"abc=ghp_Zq7Xp3\n", "$\n$\n"}},
        {"a number column left blank where a line wraps", 12, {U"  1 ab=ghp_Z", U"    q7Xp3", U"  2 next"},
         {"ab=ghp_Zq7Xp3\n"}},
        {"a number column repeated where a line wraps", 12, {U"   7 ab=ghp_", U"   7 Zq7X", U"   8 next"},
         {"ab=ghp_Zq7X\n"}},
        {"a table's cells padded with a blank before the frame", 16,
         {U"│ a │ ghp_Zq7X │", U"│   │ p3Lm9    │", U"└───┴──────────┘"},
         {"ghp_Zq7Xp3Lm9\n"}},
        {"the whole width broken with nothing indented: read as rows are", 8, {U"abcdefgh", U"ijkl"}, {}},
        {"bars that stand on one row only", 12, {U"a | b", U"cd", U"e | f"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chainTexts(c.rows, c.cols), c.chains);
    }
}

TEST(ScreenRegions, TheChainAtACellIsTheRegionsTextOverItsRows) {
    const auto lines = screen({U"$ ls     │$ echo", U"a.txt    │$"}, 20);
    ScreenRegions regions;
    regions.find(lines);
    ASSERT_EQ(regions.chainCount(), 2u);
    EXPECT_EQ(regions.chainAt(0, 3), 0u);
    EXPECT_EQ(regions.chainAt(1, 15), 1u);
    EXPECT_EQ(regions.chainAt(0, 9), std::nullopt); // the frame itself
}

} // namespace
} // namespace corvane
