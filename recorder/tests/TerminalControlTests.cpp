#include <gtest/gtest.h>

#include <string>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "recorder/TerminalControl.hpp"

namespace corvane {
namespace {

TEST(TerminalControlTest, ParsesSignedDecimalProcessIDs) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    const Case cases[]{
        {"123", 123},         {"+123", 123},        {"-5", -5},           {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},   {"99999999999999999999", {}}, {"12a", {}}, {"", {}},
        {"+", {}},            {" 12", {}},          {"12 ", {}},          {"1.0", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalControl::parsePID(c.text), c.expected) << c.text;
}

TEST(TerminalControlTest, OnlyALiveRecorderCounts) {
    const std::string self = std::to_string(getpid());
    // Values that name no usable process, and a live process that is not a recorder.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("1"),
          std::optional<std::string>("0"), std::optional<std::string>("-3"), std::optional<std::string>("12a"),
          std::optional<std::string>("2147483647"), std::optional<std::string>(self),
          std::optional<std::string>("+" + self)})
        EXPECT_EQ(TerminalControl::recorderPID(value), std::nullopt) << value.value_or("(unset)");

    // Only a process this one runs under is its recorder.
    EXPECT_TRUE(TerminalControl::isAncestorOfThisProcess(getppid()));
    EXPECT_FALSE(TerminalControl::isAncestorOfThisProcess(getpid()));
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_FALSE(TerminalControl::isAncestorOfThisProcess(child));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Every state travels in an answer and comes back as itself; the answers
// of recorders built before the states carry none.
TEST(TerminalControlTest, AnswersCarryTheRecordingState) {
    for (int raw = 0; raw <= static_cast<int>(RecordingState::failed); ++raw) {
        const auto state = static_cast<RecordingState>(raw);
        EXPECT_EQ(TerminalControl::stateOf(TerminalControl::answerFor(state)), state) << raw;
    }
    for (const int other :
         {TerminalControl::answerValue, TerminalControl::storingAnswer, TerminalControl::notStoringAnswer,
          TerminalControl::stateAnswer - 1, TerminalControl::answerFor(RecordingState::failed) + 1})
        EXPECT_EQ(TerminalControl::stateOf(other), std::nullopt) << other;
}

} // namespace
} // namespace corvane
