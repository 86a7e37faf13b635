/*
 * Drives a transcript assembler through scripted terminal sessions and returns the lines it saves
 * as plain strings. A scenario is a list of steps; `run` applies each to the terminal and calls
 * the assembler before or after it, as that kind of step requires. The caller supplies the
 * terminal and compares the result with `expected`, while checks in the middle of a scenario are
 * made by `run` itself. One assembler lives through the whole scenario, so what it remembers from
 * earlier steps decides what later ones save. The terminal should be fresh and have the scenario's
 * size, since `run` doesn't set it up.
 */
#pragma once

// Screen scenarios for the transcript assembler, written against a small
// terminal interface so that the same table runs on the test double here and
// on the recorder's real emulator screen.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/TranscriptAssembler.hpp"

namespace corvane::scenario {

// What a scenario does to a terminal. Rows and columns count from 0.
class Terminal {
public:
    virtual ~Terminal() = default;
    // Read again at each step, so it must show the terminal as it is after the latest call, with
    // the alternate screen in place of the main one while that is open.
    virtual const TranscriptScreen& screen() const = 0;
    // Printable ASCII; "\n" moves to the start of the next line (CR LF).
    virtual void print(std::string_view text) = 0;
    // Cursor home and every visible row erased (the rows stay where they are).
    virtual void wipe() = 0;
    virtual void clearScrollback() = 0;
    // Saves the cursor and shows a blank alternate screen; leaving restores both.
    virtual void enterAlternate() = 0;
    virtual void leaveAlternate() = 0;
    virtual void moveTo(int row, int col) = 0;
    // Erases from the cursor to the end of its row.
    virtual void eraseLine() = 0;
};

// One flat struct serves all kinds, and each kind reads just its own fields: `text` for print and
// expectVisibleText, `row` and `col` for moveTo, `time` for clock, `flag` for expectDropped. The
// functions below fill them by position, so the order of the fields matters.
struct Step {
    enum class Kind {
        print,
        wipe,
        clearScrollback,
        enterAlternate,
        leaveAlternate,
        snapshot,
        moveTo,
        eraseLine,
        clock,
        finish,
        expectVisibleText,
        expectDropped,
    };
    Kind kind;
    std::string text;
    int row = 0;
    int col = 0;
    double time = 0;
    bool flag = false;
};

inline Step print(std::string text) { return {Step::Kind::print, std::move(text)}; }
inline Step wipe() { return {Step::Kind::wipe, {}}; }
inline Step clearScrollback() { return {Step::Kind::clearScrollback, {}}; }
inline Step enterAlternate() { return {Step::Kind::enterAlternate, {}}; }
inline Step leaveAlternate() { return {Step::Kind::leaveAlternate, {}}; }
inline Step snapshot() { return {Step::Kind::snapshot, {}}; }
inline Step moveTo(int row, int col) { return {Step::Kind::moveTo, {}, row, col}; }
inline Step eraseLine() { return {Step::Kind::eraseLine, {}}; }
inline Step clock(double time) { return {Step::Kind::clock, {}, 0, 0, time}; }
inline Step finish() { return {Step::Kind::finish, {}}; }
inline Step expectVisibleText(std::string text) { return {Step::Kind::expectVisibleText, std::move(text)}; }
inline Step expectDropped(bool dropped) { return {Step::Kind::expectDropped, {}, 0, 0, 0, dropped}; }

// The table fills these fields by position too. `run` uses only `steps`; the sizes are for whoever
// creates the terminal.
struct Scenario {
    std::string name;
    int cols = 10;
    int rows = 4;
    int scrollback = 100;
    std::vector<Step> steps;
    // Output lines as they are, screen lines after "S| ", markers after "M| ".
    std::vector<std::string> expected;
};

// GoogleTest finds this through the argument's namespace and prints the name for a parameter, so
// it has to stay in the namespace of `Scenario`.
inline void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Output gets no prefix. It leaves the switch by `break` to reach the common return, and with no
// default case a compiler can warn when a new kind is added.
inline std::string shown(const TranscriptAssembler::Line& line) {
    switch (line.kind) {
    case HistoryLine::Kind::screen:
        return "S| " + line.text;
    case HistoryLine::Kind::marker:
        return "M| " + line.text;
    case HistoryLine::Kind::output:
        break;
    }
    return line.text;
}

// Runs the steps, calling the assembler around them the way the recorder
// does, and returns the lines in the form of `Scenario::expected`.
inline std::vector<std::string> run(Terminal& terminal, const Scenario& scenario) {
    TranscriptAssembler assembler(20000);
    std::vector<std::string> out;
    // Holds the answer of the latest collect alone and isn't added up. A scenario that prints 8
    // lines too fast sees true, and false again after the next print. Steps that don't collect
    // leave it as it was.
    bool lastDropped = false;
    const auto keep = [&](const std::vector<TranscriptAssembler::Line>& lines) {
        for (const auto& line : lines) out.push_back(shown(line));
    };
    // Used after steps that change the screen in the ordinary way: the assembler looks at the
    // result and hands over the lines that are ready.
    const auto collect = [&] {
        auto collected = assembler.collect(terminal.screen());
        lastDropped = collected.droppedRows;
        keep(collected.lines);
    };
    for (const Step& step : scenario.steps) {
        switch (step.kind) {
        case Step::Kind::print:
            terminal.print(step.text);
            collect();
            break;
        case Step::Kind::wipe:
            // The rows have to be saved while they are still on the screen. The second call, after
            // the wipe, lets the assembler take its bearings on the changed screen; its flag is
            // true when the scrollback went as well.
            keep(assembler.screenWillBeWiped(terminal.screen()));
            terminal.wipe();
            assembler.screenWiped(terminal.screen(), false);
            break;
        case Step::Kind::clearScrollback:
            keep(assembler.screenWillBeWiped(terminal.screen()));
            terminal.clearScrollback();
            assembler.screenWiped(terminal.screen(), true);
            break;
        case Step::Kind::enterAlternate:
            // Called while the main screen is still showing, because afterwards `screen()` would
            // give the blank alternate one.
            keep(assembler.alternateScreenWillOpen(terminal.screen()));
            terminal.enterAlternate();
            break;
        case Step::Kind::leaveAlternate:
            // Leaving brings the main screen back, so the last picture of the full-screen program
            // has to be taken first.
            keep(assembler.snapshotAlternateScreen(terminal.screen()));
            terminal.leaveAlternate();
            break;
        case Step::Kind::snapshot:
            keep(assembler.snapshotAlternateScreen(terminal.screen()));
            break;
        case Step::Kind::moveTo:
            terminal.moveTo(step.row, step.col);
            collect();
            break;
        case Step::Kind::eraseLine:
            terminal.eraseLine();
            collect();
            break;
        case Step::Kind::clock:
            // The assembler has no time source of its own here. Collecting straight after setting
            // the clock lets it act on the passed time without new output.
            assembler.clock = step.time;
            collect();
            break;
        case Step::Kind::finish:
            // Saves what is still pending, such as the count of a repeated line or a prompt
            // without a newline. A scenario without this step returns just what was saved before,
            // which is why the one on visible text expects nothing.
            keep(assembler.finish(terminal.screen()));
            break;
        case Step::Kind::expectVisibleText:
            // A mismatch is recorded as a failure and the run goes on. The check adds nothing to
            // the returned lines.
            EXPECT_EQ(assembler.visibleText(terminal.screen()), step.text);
            break;
        case Step::Kind::expectDropped:
            EXPECT_EQ(lastDropped, step.flag);
            break;
        }
    }
    return out;
}

inline std::string repeated(std::string_view line, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += line;
    return out;
}

// The table. Screens are small so that rows leave them quickly.
inline std::vector<Scenario> all() {
    // Rows are lost once screen and scrollback are full. With 2 rows and a scrollback of 2, four
    // rows are held; eight printed lines and the cursor's row make nine, so 1 to 5 are gone and 6
    // is the first saved. In the 4-column case, 36 characters make nine rows and three newlines
    // bring them to twelve. The last five are held, and the text in them is 2345 and 6789, hence
    // "23456789".
    return {
        {"a line five times folds into three and a count", 10, 4, 100,
         {print(repeated("same\n", 5) + "other\n"), finish()},
         {"same", "same", "same", "M| Previous line repeated 2 more times", "other"}},
        {"a line four times folds into three and one more", 10, 4, 100,
         {print(repeated("same\n", 4) + "other\n"), finish()},
         {"same", "same", "same", "M| Previous line repeated 1 more time", "other"}},
        {"repeats at the end are counted by finish", 10, 4, 100,
         {print(repeated("same\n", 6)), finish()},
         {"same", "same", "same", "M| Previous line repeated 3 more times"}},
        {"a run of blank lines keeps one", 10, 4, 100,
         {print("a\n\n\n\nb\n"), finish()},
         {"a", "", "b"}},
        {"a line wrapped over three rows is joined and trimmed", 10, 4, 100,
         {print("0123456789abcdefghijKLMNO   \n"), finish()},
         {"0123456789abcdefghijKLMNO"}},
        {"a line reaching above the top at the end is kept whole", 10, 2, 100,
         {print("0123456789abcdefghijKLMNO\n"), finish()},
         {"0123456789abcdefghijKLMNO"}},
        {"a wipe while a line reaches above the top saves it once and whole", 10, 2, 100,
         {print("0123456789abcdefghijKLMNO\n"), wipe(), print("after\n\n"), finish()},
         {"0123456789abcdefghijKLMNO", "after"}},
        {"a line exactly as wide as the screen is not wrapped", 10, 4, 100,
         {print("0123456789\nnext\n"), finish()},
         {"0123456789", "next"}},
        {"a line still wrapping into the visible rows is saved whole later", 10, 2, 100,
         {print("x\n0123456789abcdefghijKLMNO"), print("\nnext\n"), print("\n"), finish()},
         {"x", "0123456789abcdefghijKLMNO", "next"}},
        {"reprints after a wipe are dropped until a new line", 10, 4, 100,
         {print("one\ntwo\nthree\n"), clock(1), wipe(), print("one\ntwo\nthree\nfour\nfive\n"), print("\n\n\n"),
          finish()},
         {"one", "two", "three", "four", "five"}},
        {"reprints still on screen after the time-out are not saved again", 10, 4, 100,
         {print("alpha\nbeta\n"), clock(1), wipe(), print("alpha\nbeta\n"), clock(2), print("gamma\n\n\n\n"),
          finish()},
         {"alpha", "beta", "gamma"}},
        {"a clear with the scrollback keeps what was visible once", 10, 3, 100,
         {print("l1\nl2\nl3\nl4\nl5\n"), wipe(), clearScrollback(), print("l5\nnew\n"), finish()},
         {"l1", "l2", "l3", "l4", "l5", "new"}},
        {"a row rewritten after it was saved is saved again", 10, 4, 100,
         {print("a1\na2\n"), enterAlternate(), print("full"), leaveAlternate(), moveTo(0, 0), print("b1"),
          eraseLine(), moveTo(2, 0), print("end\n\n\n\n"), finish()},
         {"a1", "a2", "S| full", "b1", "end"}},
        {"rows trimmed before they were read are reported", 10, 2, 2,
         {print("1\n2\n3\n4\n5\n6\n7\n8\n"), expectDropped(true), print("9\n"), expectDropped(false), finish()},
         {"6", "7", "8", "9"}},
        {"a line longer than the scrollback keeps the rows still held", 4, 2, 3,
         {print("abcdefghijkl"), expectDropped(false), print("mnopqrst"), print("uvwxyz"), expectDropped(true),
          print("0123456789"), print("\n\n\n"), expectDropped(true), print("end\n"), finish()},
         {"23456789", "", "end"}},
        {"the alternate screen is snapshotted once per distinct line", 10, 4, 100,
         {print("before\n"), snapshot(), enterAlternate(), print("x\nx\n---\ny"), snapshot(), snapshot(),
          moveTo(3, 0), print("z"), eraseLine(), leaveAlternate(), finish()},
         {"before", "S| x", "S| y", "S| z"}},
        {"an unfinished command line is not saved when a full-screen program opens", 10, 4, 100,
         {print("$ abcdefghijklmno"), enterAlternate(), moveTo(0, 0), print("editor"), leaveAlternate(),
          print("\ndone\n"), finish()},
         {"S| editor", "$ abcdefghijklmno", "done"}},
        {"finish keeps the prompt line and drops the empty rows below it", 10, 4, 100,
         {print("out\n$ "), expectVisibleText("out\n$"), finish()},
         {"out", "$"}},
        {"visible text has no trailing newlines", 10, 4, 100,
         {print("a\nb\n"), expectVisibleText("a\nb"), print("0123456789abc"), expectVisibleText("a\nb\n0123456789abc")},
         {}},
        {"finish on the alternate screen snapshots it", 10, 4, 100,
         {print("cmd\n"), enterAlternate(), print("top\n\nbottom"), finish()},
         {"cmd", "S| top", "S| bottom"}},
    };
}

} // namespace corvane::scenario
