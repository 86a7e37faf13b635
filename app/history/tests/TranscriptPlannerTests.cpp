/*
 * Checks how a transcript's lines and live tail become styled text, how the planner turns
 * successive values into the smallest fitting edit, and which ranges a search query highlights.
 * The planner keeps what it last rendered and compares the next values and the view's measurements
 * with that, answering with nothing, a restyle, an append or a rebuild plus a scroll. A fixture
 * plays the view by applying each edit to a string, so both the edit and the resulting text can be
 * compared. Offsets and lengths are in UTF-16 units throughout.
 */
#include "app/history/TranscriptPlanner.hpp"

#include "app/history/TranscriptHighlight.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = HistoryLine::Kind;
using Style = TranscriptText::Style;
using Update = TranscriptPlanner::Update;
using Scroll = TranscriptPlanner::Scroll;

// IDs and sequence numbers count up side by side from their own starts. Growth is simulated by
// continuing both, as in makeLines(3, {"three"}, 2) after two lines that began at ID 1 and
// sequence 0.
std::vector<HistoryLine> makeLines(std::int64_t firstID, std::vector<std::string> texts, std::int64_t firstSeq = 0) {
    std::vector<HistoryLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        HistoryLine line;
        line.id = firstID + static_cast<std::int64_t>(i);
        line.seq = firstSeq + static_cast<std::int64_t>(i);
        line.text = std::move(texts[i]);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Runs the bytes through TranscriptText itself, so the result shows the decoding and replacement
// of a real line.
std::u16string u16(std::string_view utf8) {
    std::u16string out;
    TranscriptText text;
    HistoryLine line;
    line.text = std::string(utf8);
    text.appendLines(std::span(&line, 1), std::nullopt);
    out = text.plainText();
    // Valid because appendLines ends the line with a newline, even when its text is empty; without
    // that, pop_back on an empty string would be undefined.
    out.pop_back(); // the newline
    return out;
}

// The view's text storage, edited as the view edits it.
struct Storage {
    std::u16string text;
    void apply(const Update& update) {
        // These two kinds leave the characters alone, so their text and offset must not be
        // applied.
        if (update.kind == Update::Kind::none || update.kind == Update::Kind::restyle) return;
        // Everything from the offset to the end goes before the new text is added. An append thus
        // removes the old tail, and a rebuild, with offset 0, clears the whole storage.
        text.erase(update.replaceFrom);
        text += update.text.plainText();
    }
};

TEST(TranscriptTextTest, LinesMarkersAndTheTailAreLaidOutInTheirStyles) {
    auto lines = makeLines(1, {"$ make", "pause", "caf\xC3\xA9 \xF0\x9F\x98\x80"});
    lines[1].kind = Kind::marker;
    lines[1].seq = 5;
    TranscriptText text;
    const auto focus = text.appendLines(lines, 5);
    text.appendTail(std::string("top\nbottom"));

    EXPECT_EQ(text.plainText(), u"$ make\n\u2014 pause \u2014\ncaf\u00E9 \U0001F600\n\u2014 On screen now \u2014\ntop\nbottom\n");
    // The length counts UTF-16 units, so the emoji adds two. Counting characters would shift the
    // ranges that come after it.
    EXPECT_EQ(text.length, text.plainText().size());
    // The segments are a line, a marker, a line, the heading above the tail, and the tail. The
    // newline inside the tail survives, unlike one inside a history line.
    ASSERT_EQ(text.segments.size(), 5u);
    EXPECT_EQ(text.segments[1], (TranscriptText::Segment{u"\u2014 pause \u2014\n", Style::marker}));
    EXPECT_EQ(text.segments[3].style, Style::marker);
    EXPECT_EQ(text.segments[4], (TranscriptText::Segment{u"top\nbottom\n", Style::live}));
    // A marker's focus begins at its opening dash and is as long as its text.
    EXPECT_EQ(focus, (TranscriptText::Range{7, 5}));
}

TEST(TranscriptTextTest, BadBytesAndControlsNeverSplitALine) {
    EXPECT_EQ(u16("a\xFF" "b"), u"a\uFFFDb");
    // The explicit size of 8 keeps the text after the zero byte, where a plain C string would end
    // at "nul".
    EXPECT_EQ(u16(std::string("nul\0here", 8)), u"nul\uFFFDhere");
    // Line breaks inside a line become replacement characters because a real one would look like
    // an extra line; a tab is kept.
    EXPECT_EQ(u16("one\ntwo\rthree\tfour"), u"one\uFFFDtwo\uFFFDthree\tfour");
    EXPECT_EQ(u16("\xE2\x82"), u"\uFFFD") << "a cut-off sequence";
    TranscriptText empty;
    empty.appendTail(std::string());
    empty.appendTail(std::nullopt);
    EXPECT_EQ(empty.length, 0u) << "an empty or absent tail adds nothing";
}

TEST(TranscriptTextTest, TheLastLineWithTheFocusedSeqCounts) {
    auto lines = makeLines(1, {"first", "second", "third"});
    lines[2].seq = lines[0].seq;
    TranscriptText text;
    // "first" and "second" with their newlines take 6 + 7 = 13 units, so the range is the third
    // line's text without its newline.
    EXPECT_EQ(text.appendLines(lines, lines[0].seq), (TranscriptText::Range{13, 5}));
    TranscriptText none;
    EXPECT_EQ(none.appendLines(lines, 99), std::nullopt);
}

class TranscriptPlannerTest : public ::testing::Test {
protected:
    // Hands the planner the storage size from before the edit, then applies the edit. The size has
    // to be measured first, since the planner uses it to tell whether the text is still what it
    // rendered.
    Update show(const std::vector<HistoryLine>& lines, std::optional<std::string> tail = std::nullopt,
                std::string highlight = "", std::optional<std::int64_t> focus = std::nullopt) {
        const TranscriptPlanner::Values values{lines, std::move(tail), std::move(highlight), focus};
        const TranscriptPlanner::Measurements measured{visibleBottom, documentHeight, storage.text.size()};
        Update update = planner.update(values, measured);
        storage.apply(update);
        return update;
    }

    // Planner and storage live for a whole test, so every call to show is judged against the one
    // before it.
    TranscriptPlanner planner;
    Storage storage;
    // Equal to the document height by default, which places the reader at the very end until a
    // test moves them.
    double visibleBottom = 500;
    double documentHeight = 500;
};

TEST_F(TranscriptPlannerTest, TheSameValuesTwiceChangeNothing) {
    const auto lines = makeLines(1, {"a", "b"});
    EXPECT_EQ(show(lines).kind, Update::Kind::rebuild);
    const Update again = show(lines);
    EXPECT_EQ(again.kind, Update::Kind::none);
    EXPECT_EQ(again.scroll, Scroll::keep);
}

TEST_F(TranscriptPlannerTest, AGrowingLiveTranscriptAppendsAndReplacesItsTail) {
    auto lines = makeLines(1, {"one", "two"});
    Update first = show(lines, "screen 1");
    EXPECT_EQ(first.kind, Update::Kind::rebuild);
    EXPECT_EQ(first.scroll, Scroll::toEnd) << "a live session opens at its end";
    // "one" and "two" with their newlines fill 8 units. The tail starts there with its heading, so
    // the next append replaces heading and screen together.
    EXPECT_EQ(planner.tailStart(), 8u);

    const auto more = makeLines(3, {"three"}, 2);
    lines.insert(lines.end(), more.begin(), more.end());
    const Update grown = show(lines, "screen 2");
    EXPECT_EQ(grown.kind, Update::Kind::append);
    EXPECT_EQ(grown.replaceFrom, 8u);
    EXPECT_EQ(grown.text.plainText(), u"three\n\u2014 On screen now \u2014\nscreen 2\n");
    EXPECT_EQ(grown.scroll, Scroll::toEnd) << "the reader was at the end";
    EXPECT_EQ(storage.text, u"one\ntwo\nthree\n\u2014 On screen now \u2014\nscreen 2\n");
    // Counts history lines alone; the tail isn't one of them and gets replaced on later updates.
    EXPECT_EQ(planner.renderedCount(), 3u);

    // Scrolled up by more than 40 points: the text grows, the view stays.
    visibleBottom = 300;
    // 341 - 300 = 41 points below the visible part, just past the limit; at 340 the distance is
    // exactly 40 and still counts as the end.
    documentHeight = 341;
    const auto last = makeLines(4, {"four"}, 3);
    lines.insert(lines.end(), last.begin(), last.end());
    EXPECT_EQ(show(lines, "screen 2").scroll, Scroll::keep);
    documentHeight = 340;
    EXPECT_EQ(show(lines, "screen 3").scroll, Scroll::toEnd) << "within 40 points of the end counts as reading it";

    // The session ends: its tail goes, the position stays.
    const Update ended = show(lines);
    // Removing the tail is an append too, one that replaces from the tail's start and brings no
    // new lines.
    EXPECT_EQ(ended.kind, Update::Kind::append);
    EXPECT_EQ(ended.scroll, Scroll::keep);
    EXPECT_EQ(storage.text, u"one\ntwo\nthree\nfour\n");
}

TEST_F(TranscriptPlannerTest, AQueryOrAFocusRestylesTheTextItHolds) {
    auto lines = makeLines(1, {"alpha beta", "gamma", "delta"});
    lines[1].kind = Kind::marker;
    show(lines);
    const std::u16string before = storage.text;
    struct Case {
        std::string name;
        std::string highlight;
        std::optional<std::int64_t> focus;
        bool rehighlight;
        std::optional<TranscriptText::Range> range;
        Scroll scroll;
    };
    // Each case is compared with the one before it, so their order matters: rehighlight is true
    // just where the query differs from the previous case. The marker line takes 10 units with its
    // dashes and newline, which puts "delta" at 11 + 10 = 21.
    const std::vector<Case> cases{
        {"a query highlights in place", "beta", std::nullopt, true, std::nullopt, Scroll::keep},
        {"a focus scrolls to its line", "beta", 1, false, TranscriptText::Range{11, 5}, Scroll::toFocus},
        {"a focus on no line only keeps the position", "beta", 42, false, std::nullopt, Scroll::keep},
        {"both at once", "gamma", 2, true, TranscriptText::Range{21, 5}, Scroll::toFocus},
        {"a new query shows the focused line again", "delta", 2, true, TranscriptText::Range{21, 5},
         Scroll::toFocus},
        {"the focus gone, the position stays", "delta", std::nullopt, false, std::nullopt, Scroll::keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Update update = show(lines, std::nullopt, c.highlight, c.focus);
        EXPECT_EQ(update.kind, Update::Kind::restyle);
        EXPECT_EQ(update.rehighlight, c.rehighlight);
        EXPECT_EQ(update.focus, c.range);
        EXPECT_EQ(update.scroll, c.scroll);
        EXPECT_EQ(storage.text, before);
    }
    // The same focus located by a rebuild is the same range.
    TranscriptPlanner fresh;
    // A new planner has nothing rendered and must rebuild, so the range is found while laying out
    // the text and not by looking it up in text already shown.
    const Update rebuilt = fresh.update({lines, std::nullopt, "", 2}, {});
    EXPECT_EQ(rebuilt.focus, (TranscriptText::Range{21, 5}));

    // A live view reading the end stays there when only the query changes,
    // unless a line is focused.
    show(lines, "tail", "gamma");
    EXPECT_EQ(show(lines, "tail", "delta").scroll, Scroll::toEnd);
    show(lines, "tail", "delta", 2);
    EXPECT_EQ(show(lines, "tail", "gamma", 2).scroll, Scroll::toFocus);
}

TEST_F(TranscriptPlannerTest, AnotherFirstLineOrAChangedLastLineRebuilds) {
    show(makeLines(1, {"alpha beta", "gamma"}));
    struct Case {
        std::string name;
        std::vector<HistoryLine> lines;
        Scroll scroll;
    };
    std::vector<Case> cases{
        {"another session opens at its top", makeLines(10, {"other"}), Scroll::toBeginning},
        {"a first line replaced counts as another session", makeLines(11, {"other", "more"}), Scroll::toBeginning},
        {"a last line that changed is not growth", makeLines(11, {"x", "y"}), Scroll::keep},
    };
    // The first ID stays 11 while the last changes from 12 to 14. The same first line means the
    // same session, so the position is kept, but the changed last line rules out an append.
    cases.back().lines[1].id = 14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Update update = show(c.lines);
        EXPECT_EQ(update.kind, Update::Kind::rebuild);
        EXPECT_EQ(update.replaceFrom, 0u);
        EXPECT_EQ(update.scroll, c.scroll);
    }
    EXPECT_EQ(storage.text, u"x\ny\n");
}

TEST_F(TranscriptPlannerTest, AFocusedRebuildReportsTheLineAndSkipsTheAutomaticScroll) {
    const auto lines = makeLines(1, {"first", "second"}, 10);
    const Update update = show(lines, "live", "", 11);
    // A live session would open at its end, but the focused line wins. Sequence 11 is the second
    // line, which starts after the 6 units of "first" and its newline.
    EXPECT_EQ(update.kind, Update::Kind::rebuild);
    EXPECT_EQ(update.focus, (TranscriptText::Range{6, 6}));
    EXPECT_EQ(update.scroll, Scroll::toFocus);
}

TEST_F(TranscriptPlannerTest, LiveSessionsWithoutLinesShowOnlyTheirTail) {
    const std::vector<HistoryLine> none;
    show(none, "prompt $");
    EXPECT_EQ(storage.text, u"\u2014 On screen now \u2014\nprompt $\n");
    // With no lines the tail's heading is the very first thing in the text.
    EXPECT_EQ(planner.tailStart(), 0u);
    const Update lines = show(makeLines(1, {"hello"}), "prompt $");
    EXPECT_EQ(lines.kind, Update::Kind::rebuild) << "nothing was rendered to append to";
    EXPECT_EQ(storage.text, u"hello\n\u2014 On screen now \u2014\nprompt $\n");
    // An empty tail brings no heading either, so the storage ends up completely empty.
    show(none, "");
    EXPECT_EQ(storage.text, u"");
}

TEST_F(TranscriptPlannerTest, TextChangedBehindItsBackIsRebuilt) {
    auto lines = makeLines(1, {"one", "two"});
    show(lines, "tail");
    // The storage is now shorter than what the planner rendered. Restyling or appending would use
    // offsets that no longer fit, so the size mismatch forces a rebuild.
    storage.text.resize(3);
    EXPECT_EQ(show(lines, "tail", "query").kind, Update::Kind::rebuild) << "not restyled";
    // The rebuild just made has repaired the storage, so it has to be cut again to test the append
    // path.
    storage.text.resize(3);
    lines.push_back(makeLines(3, {"three"}, 2)[0]);
    EXPECT_EQ(show(lines, "tail", "query").kind, Update::Kind::rebuild) << "not appended to";
}

TEST(TranscriptHighlightTest, TermsAreTheWordsLongerThanOneCharacter) {
    // Runs of spaces, tabs and newlines separate the words, and "a" and "x" are dropped as too
    // short.
    EXPECT_EQ(TranscriptHighlight::terms("a  go   caf\xC3\xA9\t\nx"), (std::vector<std::string>{"go", "caf\xC3\xA9"}));
    EXPECT_EQ(TranscriptHighlight::terms("e\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok"), (std::vector<std::string>{"ok"}))
        << "one character, however many scalars";
    EXPECT_TRUE(TranscriptHighlight(" \t\u3000 ").isEmpty());
}

TEST(TranscriptHighlightTest, MatchesIgnoreCaseAndAccents) {
    using Range = TranscriptHighlight::Range;
    struct Case {
        std::string query;
        std::u16string text;
        std::vector<Range> matches;
    };
    // Matches are listed term by term, then by position, so both later "go" hits precede the first
    // "cafe". One term's matches don't overlap ("aa" in "aaaa" gives two), but different terms
    // may, as "go" inside "ago". A combining accent belongs to its match, making that one 5 units
    // long.
    const std::vector<Case> cases{
        {"a go caf\xC3\xA9", u"Go to the CAFE, a Caf\u00E9, go go", {{0, 2}, {24, 2}, {27, 2}, {10, 4}, {18, 4}}},
        {"cafe", u"caf\u00E9 cafe\u0301!", {{0, 4}, {5, 5}}},
        {"\u00C9t\u00E9", u"ete \u00E9t\u00E9", {{0, 3}, {4, 3}}},
        {"aa", u"aaaa", {{0, 2}, {2, 2}}},
        {"go ago", u"ago", {{1, 2}, {0, 3}}},
        {"\U0001F600\U0001F600 xy", u"\U0001F600\U0001F600\U0001F600 XY", {{0, 4}, {7, 2}}},
        {"zz", u"", {}},
        {"x", u"x x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<Range> found;
        TranscriptHighlight(c.query).find(c.text, found);
        EXPECT_EQ(found, c.matches);
    }
}

} // namespace
} // namespace corvane
