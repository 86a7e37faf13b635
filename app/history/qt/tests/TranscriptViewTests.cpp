// The transcript view offscreen: appending against rebuilding, where it
// scrolls, the search words' highlight, markers, the
// focus and the find bar.
#include "app/history/qt/TranscriptView.hpp"

#include "app/panel/qt/tests/WidgetTestSupport.hpp"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

std::vector<HistoryLine> numbered(std::int64_t from, std::int64_t count, const std::string& word = "line") {
    std::vector<HistoryLine> lines;
    for (std::int64_t i = from; i < from + count; ++i) {
        HistoryLine line;
        line.id = 1000 + i;
        line.seq = i;
        line.text = word + " " + std::to_string(i);
        lines.push_back(std::move(line));
    }
    return lines;
}

class TranscriptViewTest : public ::testing::Test {
protected:
    // The fixed size keeps the view far shorter than the long transcripts, so there is something
    // to scroll. The scroll positions expected below count text lines, not pixels.
    TranscriptViewTest() {
        view.resize(500, 300);
        view.show();
    }
    // The transcript handed over points at held, which dies when this function returns: the
    // pointer is good for the update and the event turn after it, no longer. That turn lets posted
    // layout and scrolling happen before a test looks.
    void show(const std::vector<HistoryLine>& lines, std::optional<std::string> tail = std::nullopt,
              std::string highlight = "", std::optional<std::int64_t> focus = std::nullopt) {
        const TranscriptLines held(lines);
        view.update(HistoryView::Transcript{&held, std::move(tail), std::move(highlight), focus});
        QCoreApplication::processEvents();
    }
    QScrollBar& bar() { return *view.text().verticalScrollBar(); }
    QString text() { return view.text().toPlainText(); }
    // The highlighted words of one block, as laid out.
    QStringList highlighted(int blockNumber) {
        const QTextBlock block = view.text().document()->findBlockByNumber(blockNumber);
        QStringList words;
        for (const auto& range : block.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                words << block.text().mid(range.start, range.length);
        }
        return words;
    }

    TranscriptView view;
};

TEST_F(TranscriptViewTest, ALiveTranscriptGrowsAtItsEndAndFollowsOnlyAReaderThere) {
    auto lines = numbered(0, 200);
    // Having a tail is what makes the transcript live here, and a live one opens at its end.
    show(lines, "$ prompt");
    EXPECT_EQ(bar().value(), bar().maximum()) << "a live session opens at its end";
    EXPECT_TRUE(text().endsWith("line 199\n\u2014 On screen now \u2014\n$ prompt\n"));

    const auto more = numbered(200, 5);
    lines.insert(lines.end(), more.begin(), more.end());
    show(lines, "$ later");
    EXPECT_EQ(bar().value(), bar().maximum()) << "following the end";
    EXPECT_TRUE(text().endsWith("line 204\n\u2014 On screen now \u2014\n$ later\n"));
    EXPECT_EQ(text().count("On screen now"), 1) << "the old tail was replaced";

    // Off the end now: from here on neither new lines nor the loss of the tail may move the view.
    bar().setValue(10);
    const auto last = numbered(205, 5);
    lines.insert(lines.end(), last.begin(), last.end());
    show(lines, "$ latest");
    EXPECT_EQ(bar().value(), 10) << "a reader further up stays where they were";
    EXPECT_TRUE(text().contains("line 209"));

    show(lines);
    EXPECT_EQ(bar().value(), 10);
    EXPECT_FALSE(text().contains("On screen now")) << "the ended session has no tail";
}

TEST_F(TranscriptViewTest, AFinishedTranscriptOpensAtItsTopAndHighlightsWithoutMoving) {
    auto lines = numbered(0, 300);
    lines[3].text = "Caf\u00E9 and cafe and CAFE";
    lines[4].kind = HistoryLine::Kind::marker;
    lines[4].text = "paused";
    show(lines);
    EXPECT_EQ(bar().value(), 0);
    bar().setValue(50);

    // Two words with a double space between them. No line holds an "x", so the second adds no
    // match, while "cafe" has to match whatever the case and the accent.
    show(lines, std::nullopt, "cafe  x");
    EXPECT_EQ(bar().value(), 50) << "highlighting keeps the position";
    EXPECT_EQ(view.planner().renderedCount(), 300u);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isRehighlighting(), 30000); // the blocks out of sight follow
    EXPECT_EQ(highlighted(3), (QStringList{"Caf\u00E9", "cafe", "CAFE"}));
    EXPECT_TRUE(highlighted(10).isEmpty());
    EXPECT_EQ(view.text().document()->findBlockByNumber(4).text(), "\u2014 paused \u2014");
    // A marker's small type is set in the document's own character format, unlike the highlight,
    // so it is read from the block's first fragment.
    const QTextBlock marker = view.text().document()->findBlockByNumber(4);
    EXPECT_EQ(marker.begin().fragment().charFormat().font().pixelSize(), 11);
}

// Only the current query's words stay highlighted: a new query takes the old
// one's highlight off, lines added later are highlighted as they come, and
// no query leaves nothing highlighted.
TEST_F(TranscriptViewTest, TheHighlightFollowsTheQuery) {
    auto lines = numbered(0, 300);
    lines[3].text = "cafe and more";
    show(lines, "$ prompt", "cafe");
    QTRY_VERIFY_WITH_TIMEOUT(!view.isRehighlighting(), 30000);
    EXPECT_EQ(highlighted(3), QStringList{"cafe"});

    show(lines, "$ prompt", "more");
    QTRY_VERIFY_WITH_TIMEOUT(!view.isRehighlighting(), 30000);
    EXPECT_EQ(highlighted(3), QStringList{"more"});

    // The query's words are matched one by one: block 250 gets two ranges, other numbered lines
    // just "line", and block 3, "cafe and more", none.
    show(lines, "$ prompt", "line 250");
    QTRY_VERIFY_WITH_TIMEOUT(!view.isRehighlighting(), 30000);
    EXPECT_TRUE(highlighted(3).isEmpty()) << "the old words lose their highlight";
    EXPECT_EQ(highlighted(250), (QStringList{"line", "250"}));

    const auto more = numbered(300, 2);
    lines.insert(lines.end(), more.begin(), more.end());
    show(lines, "$ prompt", "line 250");
    EXPECT_EQ(view.planner().renderedCount(), 302u);
    // Checked without waiting for isRehighlighting: lines that are appended must not depend on the
    // pass over the older blocks.
    EXPECT_EQ(highlighted(301), QStringList{"line"}) << "an added line at once";

    show(lines, "$ prompt", "");
    QTRY_VERIFY_WITH_TIMEOUT(!view.isRehighlighting(), 30000);
    EXPECT_TRUE(highlighted(250).isEmpty());
    EXPECT_TRUE(highlighted(301).isEmpty());
}

TEST_F(TranscriptViewTest, AFocusedLineIsShownAndMarked) {
    const auto lines = numbered(0, 500);
    show(lines, std::nullopt, "", 400);
    const int start = view.text().document()->findBlockByNumber(400).position();
    EXPECT_EQ(view.text().textCursor().position(), start);
    // The focused line is below the top edge but in view: the first visible line comes before 400,
    // and fewer than 100 lines fit above it.
    EXPECT_GT(bar().value(), 300);
    EXPECT_LT(bar().value(), 400);

    const QString before = text();
    // Lines and highlight are the same as before and only the focus differs, so the text must not
    // be built again.
    show(lines, std::nullopt, "", 20);
    EXPECT_EQ(view.text().textCursor().position(), view.text().document()->findBlockByNumber(20).position());
    EXPECT_LT(bar().value(), 20);
    EXPECT_EQ(text(), before) << "a new focus only scrolls";

    // The reader scrolls away; a new query brings the focused line back,
    // marked, with the new words highlighted.
    bar().setValue(bar().maximum());
    auto* indicator = view.text().viewport()->findChild<FindIndicator*>();
    ASSERT_NE(indicator, nullptr);
    // Without this wait the mark left from the previous focus could still be showing, and the
    // check for a new one would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!indicator->isVisible(), 10000); // the first mark faded
    // The focus is 20 as before; the changed query alone has to bring the line back.
    show(lines, std::nullopt, "line 20", 20);
    EXPECT_LT(bar().value(), 20);
    EXPECT_EQ(view.text().textCursor().position(), view.text().document()->findBlockByNumber(20).position());
    EXPECT_TRUE(indicator->isVisible()) << "marked again";
    EXPECT_EQ(highlighted(20), (QStringList{"line", "20"}));
    EXPECT_TRUE(view.grab().save(testing::screenshot("history-transcript-refocused.png")));
}

TEST_F(TranscriptViewTest, TheFindBarFindsAndWrapsAround) {
    show(numbered(0, 50, "row"));
    EXPECT_FALSE(view.isFindBarVisible());
    view.text().setFocus();
    QTest::keyClick(&view.text(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view.isFindBarVisible());
    EXPECT_TRUE(view.findNext("row 49"));
    EXPECT_EQ(view.text().textCursor().selectedText(), "row 49");
    // The search starts behind "row 49", the last line, so it has to wrap. Rows 10 to 19 hold "row
    // 1" too, but block 1 comes first from the top.
    EXPECT_TRUE(view.findNext("ROW 1")) << "wraps to the start, ignoring case";
    EXPECT_EQ(view.text().textCursor().selectionStart(), view.text().document()->findBlockByNumber(1).position());
    EXPECT_FALSE(view.findNext("absent"));
}

TEST_F(TranscriptViewTest, OddTextStaysOneLinePerLine) {
    // Block numbers stand for line numbers, so a newline inside a line must not begin a block. The
    // length 15 is given because the literal would otherwise end at its NUL: 3 + 1 + 3 + 1 + 7
    // characters. Invalid UTF-8, the NUL and the newline each come out as U+FFFD.
    std::vector<HistoryLine> lines = numbered(0, 3);
    lines[0].text = "bad \xFF byte";
    lines[1].text = std::string("nul\0and\nnewline", 15);
    lines[2].text = std::string(300000, 'w');
    show(lines);
    EXPECT_EQ(view.text().document()->blockCount(), 4) << "three lines and the empty last one";
    EXPECT_EQ(view.text().document()->findBlockByNumber(0).text(), "bad \uFFFD byte");
    EXPECT_EQ(view.text().document()->findBlockByNumber(1).text(), "nul\uFFFDand\uFFFDnewline");
}

} // namespace
} // namespace corvane
