#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recorder/Recorder.hpp"

namespace corvane {
namespace {

using Text = std::optional<std::string>;

TEST(RecorderCommandLineTest, NamesTheTerminal) {
    struct Case {
        Text bundleID;
        Text termProgram;
        Text kittyWindowID;
        Text expected;
    };
    const std::vector<Case> cases{
        {"org.alacritty", "WezTerm", "1", "Alacritty"},
        {"dev.warp.Warp-Preview", {}, {}, "Warp"},
        {"com.example.Unknown", "iTerm.app", {}, "iTerm2"},
        {{}, "Apple_Terminal", {}, "Terminal"},
        {{}, "ghostty", {}, "Ghostty"},
        {{}, "WarpTerminal", {}, "Warp"},
        {{}, "WezTerm", {}, "WezTerm"},
        {{}, "wezterm", {}, "wezterm"},
        {{}, "tmux", "7", "tmux"},
        {{}, {}, "", "kitty"},
        {"com.example.Unknown", {}, {}, {}},
        {{}, {}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Recorder::terminalName(c.bundleID, c.termProgram, c.kittyWindowID), c.expected)
            << c.bundleID.value_or("-") << " " << c.termProgram.value_or("-");
}

TEST(RecorderCommandLineTest, SplitsTheRecordCommandLine) {
    using Args = std::vector<std::string>;
    struct Case {
        Args arguments;
        std::optional<Recorder::RecordArguments> expected;
    };
    const std::vector<Case> cases{
        {{"--history", "/h", "--", "/bin/zsh", "-i"}, Recorder::RecordArguments{"/h", {"/bin/zsh", "-i"}}},
        {{"-x", "--history", "/h", "extra", "--", "/bin/zsh", "--", "--history"},
         Recorder::RecordArguments{"/h", {"/bin/zsh", "--", "--history"}}},
        {{"--", "/bin/zsh", "-i"}, Recorder::RecordArguments{{}, {"/bin/zsh", "-i"}}},
        {{"--history", "--", "/bin/zsh"}, Recorder::RecordArguments{{}, {"/bin/zsh"}}},
        {{"--history", "", "--", "/bin/zsh"}, Recorder::RecordArguments{{}, {"/bin/zsh"}}},
        {{"--history", "h", "--", "/bin/zsh"}, Recorder::RecordArguments{{}, {"/bin/zsh"}}},
        {{"--history", "./h", "--", "/bin/zsh"}, Recorder::RecordArguments{{}, {"/bin/zsh"}}},
        {{"--", "/bin/zsh", "--history", "/h"}, Recorder::RecordArguments{{}, {"/bin/zsh", "--history", "/h"}}},
        {{"--history", "/h", "--"}, std::nullopt},
        {{"/bin/zsh"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Recorder::parseRecordArguments(c.arguments), c.expected);
}

} // namespace
} // namespace corvane
