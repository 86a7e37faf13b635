/*
 * Checks how DisplayCheck decides whether an X display is needed, which one, and what to tell the
 * user when it can't be reached. Environment variables and the connection attempt are passed in as
 * functions, so the first two tests depend neither on the real environment nor on an X server. The
 * last test uses the real connection function.
 */
#include "app/shell/DisplayCheck.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Variables = std::map<std::string, std::string>;

// The map is captured by copy, so the returned function stays valid after the caller's temporary
// is gone. An unset variable gives nullopt and one set to nothing gives an empty string, a
// difference the cases rely on.
DisplayCheck::Environment environment(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(DisplayCheck, OnlyTheXPlatformNeedsADisplayAndItsNameComesFromTheArgumentsOrDISPLAY) {
    struct Case {
        std::vector<std::string> arguments;
        Variables variables;
        // Three outcomes: nullopt when no X display is needed, an empty string when one is needed
        // but none is named, otherwise its name.
        std::optional<std::string> display;
    };
    // The rows also fix precedence. With "-platform xcb" against QT_QPA_PLATFORM=offscreen the
    // argument wins, and as DISPLAY is unset the result is "". In the last row an explicit xcb
    // outweighs the Wayland session, so DISPLAY's ":3" is used. Text after a colon, as in
    // "xcb:nomitshm", does not change which platform is meant.
    const std::vector<Case> cases{
        {{}, {}, ""},
        {{}, {{"DISPLAY", ":1"}}, ":1"},
        {{}, {{"DISPLAY", ""}}, ""},
        {{"--scene", "s.json"}, {{"DISPLAY", "localhost:10.0"}}, "localhost:10.0"},
        {{"-display", ":7"}, {{"DISPLAY", ":1"}}, ":7"},
        {{"--display", ":8"}, {}, ":8"},
        {{"-display"}, {{"DISPLAY", ":1"}}, ":1"}, // a flag with no value names nothing
        // Platforms that need no display, chosen by the environment or an argument.
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
        {{}, {{"QT_QPA_PLATFORM", "vnc:size=1280x800:port=5900"}}, std::nullopt},
        {{"-platform", "offscreen"}, {}, std::nullopt},
        {{"--platform", "minimal"}, {{"DISPLAY", ":1"}}, std::nullopt},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":2"}}, ":2"},
        {{}, {{"QT_QPA_PLATFORM", "xcb:nomitshm"}}, ""},
        {{}, {{"QT_QPA_PLATFORM", ""}}, ""},
        // A list of platforms to try, or a Wayland session: the toolkit decides.
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, std::nullopt},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt},
        {{}, {{"XDG_SESSION_TYPE", "wayland"}}, std::nullopt},
        {{}, {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""}}, ""},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":3"}}, ":3"},
    };
    for (const auto& c : cases) {
        std::string arguments;
        // The joined arguments become the failure message; for a row that differs in its variables
        // alone, that message is empty.
        for (const auto& a : c.arguments)
            arguments += a + " ";
        EXPECT_EQ(DisplayCheck::xDisplay(c.arguments, environment(c.variables)), c.display) << arguments;
    }
}

TEST(DisplayCheck, WithoutAReachableDisplayOneLineSaysSoAndHowToReachOne) {
    std::vector<std::string> tried;
    // A connector returns the reason for its failure, or nullopt when it got through. Both
    // connectors append to the same list, so the later checks on `tried` depend on the order of
    // the calls.
    const auto refusing = [&tried](const std::string& display) -> std::optional<std::string> {
        tried.push_back(display);
        return "no X server answers there, or it refused the connection";
    };
    const auto connecting = [&tried](const std::string& display) -> std::optional<std::string> {
        tried.push_back(display);
        return std::nullopt;
    };
    const std::string advice = "from a machine with a display, log in here with X forwarding (ssh -X "
                               "you@this-machine) and start Corvane in that session.";

    // The connector would succeed here, so the problem comes from the missing name alone. This
    // argument list begins with the program's name, unlike those in the table above.
    EXPECT_EQ(DisplayCheck::problem({"Corvane"}, environment({}), connecting),
              "Corvane needs a display, and DISPLAY is not set: " + advice);
    EXPECT_TRUE(tried.empty()) << "nothing to connect to";
    EXPECT_EQ(
        DisplayCheck::problem({"Corvane"}, environment({{"DISPLAY", ":99"}}), refusing),
        "Corvane needs a display, and display \":99\" cannot be opened (no X server answers there, or it "
        "refused the connection): " +
            advice);
    EXPECT_EQ(DisplayCheck::problem({"Corvane"}, environment({{"DISPLAY", ":0"}}), connecting), std::nullopt);
    // The two calls that named a display tried it once each, in order; the first call added
    // nothing.
    EXPECT_EQ(tried, (std::vector<std::string>{":99", ":0"}));
    // The refusing connector would produce a problem if it were asked, so nullopt together with
    // the unchanged count shows that it was not.
    EXPECT_EQ(DisplayCheck::problem({"Corvane"}, environment({{"QT_QPA_PLATFORM", "offscreen"}}), refusing),
              std::nullopt);
    EXPECT_EQ(tried.size(), 2u) << "offscreen connects to nothing";
    EXPECT_EQ(DisplayCheck::advice(), "Corvane needs a display: " + advice);
}

TEST(DisplayCheck, ARealConnectionToADisplayThatIsNotThereFails) {
    // No X server listens on this display number, and the name of the
    // second is not one.
    EXPECT_EQ(DisplayCheck::connectToX(":54321"), "no X server answers there, or it refused the connection");
    // Text that cannot be read as a display name gets a reason of its own, different from a
    // display where nobody answers.
    EXPECT_EQ(DisplayCheck::connectToX("no display here"), "not a display name");
}

} // namespace
} // namespace corvane
