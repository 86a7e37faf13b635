/*
 * Checks the wording that history views show for a recorded session, from row titles and badges to
 * export file names, along with the locale-aware dates and byte counts used in it. Many tests run
 * a table of cases and compare whole strings, so a changed separator or rounding rule shows up
 * directly. Sessions come from one helper with a fixed start, and a test then alters the fields
 * its cases are about. Home folder, locale and time zone are passed in explicitly, which keeps the
 * expected strings independent of the machine's own settings.
 */
#include "app/history/SessionTexts.hpp"

#include "app/history/HistoryFormats.hpp"
#include "app/history/HistoryViewModel.hpp"
#include "app/history/SessionRows.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using State = HistorySession::State;
using Format = HistoryViewModel::ExportFormat;

// Passed to the functions under test instead of being read from the environment. A session in this
// very folder reads "Home" in titles and "~" in the details line.
constexpr std::string_view home = "/home/ada";
// 2026-03-07 14:15:02 UTC, a Saturday.
constexpr double started = 1772892902;
const std::string nnbsp = "\u202F"; // ICU puts it before AM and PM

// Gives a finished session whose end and last write are both `seconds` after the start. Tests that
// change the state or clear the end must adjust the other fields themselves, because nothing here
// is derived again later.
HistorySession makeSession(std::vector<std::string> programs = {}, std::optional<std::string> cwd = std::nullopt,
                           double seconds = 30) {
    HistorySession session;
    session.id = 7;
    session.started = Date::fromUnixTime(started);
    session.ended = Date::fromUnixTime(started + seconds);
    session.lastWrite = *session.ended;
    session.state = State::exited;
    session.programs = std::move(programs);
    session.cwd = std::move(cwd);
    return session;
}

TEST(SessionTextsTest, TitlesComeFromAgentsProgramsOrThePlace) {
    struct Case {
        std::vector<std::string> programs;
        std::optional<std::string> cwd;
        std::string title;
        std::string badgeLabel;
    };
    // Agents win over other programs and keep their list order, so vim in front of claude and
    // codex still gives "Claude Code, Codex", while the badge names just the first agent. Without
    // an agent the first program is the title, and without programs the place is. An empty folder
    // counts the same as an absent one.
    const std::vector<Case> cases{
        {{"claude", "vim"}, "/home/ada/src", "Claude Code", "Claude Code"},
        {{"vim", "claude", "codex"}, std::nullopt, "Claude Code, Codex", "Claude Code"},
        {{"vim", "htop"}, "/home/ada", "vim", "Terminal"},
        {{}, "/home/ada", "Home", "Terminal"},
        {{}, "/srv/app", "app", "Terminal"},
        {{}, "", "Terminal", "Terminal"},
        {{}, std::nullopt, "Terminal", "Terminal"},
    };
    for (const Case& c : cases) {
        const HistorySession session = makeSession(c.programs, c.cwd);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SessionTexts::title(session, home), c.title);
        EXPECT_EQ(SessionTexts::badgeLabel(session), c.badgeLabel);
    }
}

TEST(SessionTextsTest, SubtitlesLeaveOutAPlaceTheTitleAlreadyNames) {
    const HistoryFormats formats("en_US", "UTC");
    const std::string time = "2:15" + nnbsp + "PM";
    struct Case {
        HistorySession session;
        std::string subtitle;
    };
    // The title here is "vim", so the folder "app" is still news and stays in the subtitle. With
    // no programs the title is the place itself and the subtitle drops it.
    HistorySession inTerminal = makeSession({"vim"}, "/srv/app", 75);
    inTerminal.terminalName = "Ghostty";
    HistorySession live = makeSession({}, "/home/ada", 0);
    live.state = State::recording;
    // Without an end the duration runs to the last write: 7200 seconds after the start gives "2.0
    // h". The zero length passed to makeSession plays no part once both fields are replaced.
    live.ended.reset();
    live.lastWrite = Date::fromUnixTime(started + 7200);
    const std::vector<Case> cases{
        {makeSession({}, "/home/ada"), time + " \u00B7 30 s"},
        {makeSession({}, "/srv/app"), time + " \u00B7 30 s"},
        {inTerminal, time + " \u00B7 app \u00B7 Ghostty \u00B7 1 min"},
        {live, time + " \u00B7 2.0 h"},
        {makeSession({"vim"}, std::nullopt, 0.4), time + " \u00B7 1 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionTexts::subtitle(c.session, home, formats), c.subtitle);
    }
}

TEST(SessionTextsTest, DurationsInRowsAndInTheHeader) {
    struct Case {
        double seconds;
        std::string row;
        std::string header;
    };
    // Seconds and minutes are cut off, not rounded: 59.9 stays "59 s" and 119 stays "1 min". Hours
    // are rounded to one decimal, so 5580 / 3600 = 1.55 reads "1.6 h". Anything below one second,
    // even a negative span from a clock set back, reads as one second.
    const std::vector<Case> cases{
        {-5, "1 s", "1 second"},          {0.5, "1 s", "1 second"},         {1.9, "1 s", "1 second"},
        {2, "2 s", "2 seconds"},          {59.9, "59 s", "59 seconds"},     {60, "1 min", "1 minute"},
        {119, "1 min", "1 minute"},       {120, "2 min", "2 minutes"},      {3599, "59 min", "59 minutes"},
        {3600, "1.0 h", "1.0 hours"},     {5580, "1.6 h", "1.6 hours"},     {360000, "100.0 h", "100.0 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SessionTexts::rowDuration(c.seconds), c.row);
        EXPECT_EQ(SessionTexts::headerDuration(c.seconds), c.header);
    }
}

TEST(SessionTextsTest, TheDetailsLineSaysWhereWhatAndHowItEnded) {
    struct Case {
        HistorySession session;
        std::string details;
    };
    HistorySession full = makeSession({"claude", "make"}, "/home/ada/src/api", 3600);
    full.terminalName = "Ghostty";
    HistorySession recording = makeSession({}, "/home/ada");
    // The end that makeSession filled in stays set, which shows that the state decides: "Recording
    // now" takes the place of the duration. An interrupted session likewise has its ending
    // described instead of its length.
    recording.state = State::recording;
    HistorySession cutOff = makeSession({}, "/tmp");
    cutOff.state = State::interrupted;
    // Truncation is a separate part added after the ending, so it can appear together with any
    // wording for how the session ended.
    cutOff.truncated = true;
    const std::vector<Case> cases{
        {full, "~/src/api \u00B7 Ghostty \u00B7 Claude Code, make \u00B7 1.0 hours"},
        {recording, "~ \u00B7 Recording now"},
        {cutOff, "/tmp \u00B7 Ended unexpectedly \u00B7 Stopped at the size limit"},
        {makeSession({}, std::nullopt, 0.2), "1 second"},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionTexts::details(c.session, home), c.details);
}

TEST(SessionTextsTest, BadgesShowTheFirstAgentInItsColour) {
    const ProgramBadge claude = ProgramBadge::of(makeSession({"vim", "claude", "codex"}));
    EXPECT_EQ(claude.letter, "C");
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(claude.color, (SessionTexts::RGB{0.84, 0.47, 0.34}));
    EXPECT_EQ(claude.accessibilityLabel, "Claude Code");
    const ProgramBadge codex = ProgramBadge::of(makeSession({"codex"}));
    EXPECT_EQ(codex.color, (SessionTexts::RGB{0.2, 0.2, 0.2}));
    EXPECT_EQ(SessionTexts::badgeColor("gemini"), (SessionTexts::RGB{0.26, 0.52, 0.96}));
    // An agent without a colour of its own yields no value, not a default colour, and leaves the
    // choice to the caller.
    EXPECT_EQ(SessionTexts::badgeColor("aider"), std::nullopt) << "other agents take the accent colour";
    const ProgramBadge plain = ProgramBadge::of(makeSession({"vim"}));
    EXPECT_EQ(plain.letter, std::nullopt);
    EXPECT_EQ(plain.accessibilityLabel, "Terminal");
}

TEST(SessionTextsTest, SnippetsLoseTheirMarksAndEmphasiseTheMatches) {
    using Run = SessionTexts::SnippetRun;
    struct Case {
        std::string snippet;
        std::vector<Run> runs;
    };
    // Byte 2 opens a match and byte 3 closes it; neither reaches the runs. A stray close still
    // splits the text into two plain runs, and an open mark without a close emphasises the rest.
    // Some literals are split in two because a hex escape would otherwise swallow a following b or
    // c as another digit.
    const std::vector<Case> cases{
        {"a \x02" "b\x03 c", {{"a ", false}, {"b", true}, {" c", false}}},
        {"plain text", {{"plain text", false}}},
        {"end\x03 only", {{"end", false}, {" only", false}}},
        {"\x02open to the end", {{"open to the end", true}}},
        {"caf\xC3\xA9 \x02" "caf\xC3\xA9\x03", {{"caf\xC3\xA9 ", false}, {"caf\xC3\xA9", true}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionTexts::snippetRuns(c.snippet), c.runs);
}

TEST(SessionTextsTest, TheHeaderAndTheHitSectionsDateTheSession) {
    const HistoryFormats formats("en_US", "UTC");
    HistorySession session = makeSession({}, "/home/ada");
    EXPECT_EQ(SessionTexts::headerDate(session, formats), "Saturday, March 7, 2026 at 2:15" + nnbsp + "PM");
    EXPECT_EQ(SessionTexts::hitSectionTitle(session, home, formats), "Mar 7, 2026, 2:15" + nnbsp + "PM \u00B7 Home");
    session.cwd = "/srv/app";
    EXPECT_EQ(SessionTexts::hitSectionTitle(session, home, formats), "Mar 7, 2026, 2:15" + nnbsp + "PM \u00B7 app");
    // With no place to name, the separator goes too, so the title doesn't end in a dangling dot.
    session.cwd = "";
    EXPECT_EQ(SessionTexts::hitSectionTitle(session, home, formats), "Mar 7, 2026, 2:15" + nnbsp + "PM");

    // The same instant is an hour later in Berlin in early March, so 14:15 UTC becomes 15:15, and
    // the locale supplies the 24-hour clock and the German names.
    const HistoryFormats berlin("de_DE", "Europe/Berlin");
    EXPECT_EQ(berlin.shortTime(session.started), "15:15");
    EXPECT_EQ(berlin.weekdayDayMonth(session.started), "Samstag, 7. M\u00E4rz");
}

TEST(SessionTextsTest, HeaderControlsFollowTheExport) {
    const HistoryFormats formats("en_US", "UTC");
    const HistorySession session = makeSession({}, "/srv/app");
    const SessionHeaderContent idle = SessionHeaderContent::of(session, false, home, formats);
    EXPECT_FALSE(idle.showsProgress);
    EXPECT_TRUE(idle.exportEnabled);
    // One flag drives both controls: while an export runs, progress shows and a second export
    // can't be started from the header.
    const SessionHeaderContent busy = SessionHeaderContent::of(session, true, home, formats);
    EXPECT_TRUE(busy.showsProgress);
    EXPECT_FALSE(busy.exportEnabled);
    std::vector<std::string> titles;
    for (const auto& item : SessionHeaderContent::exportItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Text\u2026", "Markdown\u2026", "Replay File (asciicast)\u2026"}));
}

TEST(HistoryFormatsTest, DaysBeginAtLocalMidnightAcrossClockChanges) {
    const HistoryFormats berlin("en_US", "Europe/Berlin");
    // 2026-03-29 00:30 UTC is 01:30 in Berlin, before the clocks go forward at 02:00.
    const Date afterChange = Date::fromUnixTime(1774744200 + 6 * 3600);
    // The instant is 08:30 at +02:00, but that day's midnight was still at +01:00, 5400 seconds
    // before 00:30 UTC. Subtracting the current offset would land an hour early.
    const Date day = berlin.startOfDay(afterChange);
    EXPECT_EQ(day, Date::fromUnixTime(1774744200 - 5400)) << "midnight at +01:00";
    // The day before the change has its full 24 hours, hence a plain 86400 here, unlike the 23
    // hours checked below.
    EXPECT_EQ(berlin.startOfPreviousDay(afterChange), Date::fromUnixTime(1774744200 - 5400 - 86400));
    const Date nextDay = berlin.startOfDay(Date::fromUnixTime(1774744200 + 24 * 3600));
    EXPECT_EQ(nextDay.unixTime() - day.unixTime(), 23 * 3600) << "that day has 23 hours";
}

TEST(HistoryFormatsTest, ByteCountsInTheFileStyle) {
    const HistoryFormats english("en_US", "UTC");
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    // Units are powers of 1000, with no decimals for KB, up to one for MB and two for GB, and
    // trailing zeros dropped. Halves round up, so 1250000 reads "1.3 MB". 999500 would round to
    // 1000 KB and therefore moves on to "1 MB".
    const std::vector<Case> cases{
        {0, "Zero KB"},          {1, "1 byte"},          {999, "999 bytes"},        {1000, "1 KB"},
        {1499, "1 KB"},          {1500, "2 KB"},         {999499, "999 KB"},        {999500, "1 MB"},
        {1234567, "1.2 MB"},     {1250000, "1.3 MB"},    {10000000, "10 MB"},       {2000000000, "2 GB"},
        {2345678901, "2.35 GB"}, {1500000000000, "1.5 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(english.byteCount(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(HistoryFormats("de_DE", "UTC").byteCount(1234567), "1,2 MB");
}

TEST(ExportFileNameTest, NamesTheFolderAndTheStartInUTC) {
    struct Case {
        std::optional<std::string> cwd;
        Format format;
        std::string name;
    };
    // The time carries no colons, and the format picks the extension. A missing or empty folder
    // drops out together with its space, leaving a single space before the date.
    const std::vector<Case> cases{
        {"/home/ada", Format::text, "Terminal Home 2026-03-07T141502.txt"},
        {"/srv/my app", Format::markdown, "Terminal my app 2026-03-07T141502.md"},
        {std::nullopt, Format::asciicast, "Terminal 2026-03-07T141502.cast"},
        {"", Format::text, "Terminal 2026-03-07T141502.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryViewModel::exportFileName(makeSession({}, c.cwd), c.format, home), c.name);
    }
}

} // namespace
} // namespace corvane
