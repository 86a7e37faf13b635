#include "recorder/EmulatorScreen.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/history/tests/TranscriptScenarios.hpp"

namespace corvane {
namespace {

// Drives the real screen with the bytes a program would write.
class EmulatorTerminal final : public scenario::Terminal {
public:
    EmulatorTerminal(int cols, int rows, int scrollback) : screen_(cols, rows, static_cast<std::size_t>(scrollback)) {}

    const TranscriptScreen& screen() const override { return screen_; }
    void print(std::string_view text) override {
        std::string bytes;
        for (const char ch : text) {
            if (ch == '\n') bytes += '\r';
            bytes += ch;
        }
        write(bytes);
    }
    void wipe() override { write("\x1b[H\x1b[2J"); }
    void clearScrollback() override {
        write("\x1b[3J");
        screen_.afterSequence(ControlSequenceScanner::Kind::clearScrollback);
    }
    void enterAlternate() override { write("\x1b[?1049h"); }
    void leaveAlternate() override { write("\x1b[?1049l"); }
    void moveTo(int row, int col) override {
        write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
    }
    void eraseLine() override { write("\x1b[K"); }

private:
    void write(std::string_view bytes) {
        screen_.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    EmulatorScreen screen_;
};

class EmulatorScenarioTest : public testing::TestWithParam<scenario::Scenario> {};

TEST_P(EmulatorScenarioTest, OnTheEmulatorScreen) {
    const scenario::Scenario& s = GetParam();
    EmulatorTerminal terminal(s.cols, s.rows, s.scrollback);
    EXPECT_EQ(scenario::run(terminal, s), s.expected);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EmulatorScenarioTest, testing::ValuesIn(scenario::all()),
                         [](const testing::TestParamInfo<scenario::Scenario>& info) {
                             std::string name;
                             for (const char ch : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

} // namespace
} // namespace corvane
