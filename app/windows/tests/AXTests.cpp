/*
 * Runs the AX helpers against a simulated desktop and checks what they make of odd answers. The
 * fixture owns the loop, the desktop and one application; tests add windows, replace single
 * attribute answers where needed, and compare what the helpers return or, for restack, the
 * resulting order and the recorded calls.
 */
#include "app/windows/AX.hpp"
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

class AXTest : public ::testing::Test {
protected:
    // Declared in order of need: sim is built from loop and pid from sim, so moving one would use
    // a member before it exists.
    ManualLoop loop{0};
    SimDesktop sim{loop};
    Pid pid = sim.addApplication({.bundleID = "com.apple.Terminal"});

    // Finds the element by asking each window of the owning application for its number. With no
    // match it records a failure and hands back an empty element, so the calling test goes on.
    AXElement windowElement(WindowNumber number) {
        auto windows = AX::windowsIfAnswered(sim.createApplication(sim.window(number).pid));
        for (const auto& element : windows.value()) {
            WindowNumber found = 0;
            if (element.windowNumber(found) == AXError::success && found == number) {
                return element;
            }
        }
        ADD_FAILURE() << "no element for window " << number;
        return {};
    }
};

TEST_F(AXTest, WindowsIfAnsweredTellsNoWindowsFromNoAnswer) {
    struct Case {
        const char* name;
        std::optional<SimAnswer> answer;
        bool answering;
        // nullopt stands for no answer at all, which has to stay distinct from an answer with 0
        // windows.
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"the window list", std::nullopt, true, 2},
        {"no value", SimAnswer{AXError::noValue, {}}, true, 0},
        {"attribute unsupported", SimAnswer{AXError::attributeUnsupported, {}}, true, 0},
        {"a value of another kind", SimAnswer{AXError::success, AXValue{std::string("x")}}, true, 0},
        {"success without a value", SimAnswer{AXError::success, {}}, true, 0},
        {"a failure", SimAnswer{AXError::failure, {}}, true, std::nullopt},
        {"a time-out", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SimAppSetup setup{.bundleID = "com.apple.Terminal", .answering = c.answering};
        if (c.answer) {
            setup.answers["AXWindows"] = *c.answer;
        }
        Pid app = sim.addApplication(setup);
        // Both windows are added in every case, so an expected 0 shows that the set answer
        // replaced the real list.
        sim.addWindow(app, {});
        sim.addWindow(app, {});
        auto windows = AX::windowsIfAnswered(sim.createApplication(app));
        ASSERT_EQ(windows.has_value(), c.expected.has_value()) << c.name;
        if (windows) {
            EXPECT_EQ(windows->size(), *c.expected) << c.name;
        }
    }
}

TEST_F(AXTest, TypedReadsYieldNothingForTheWrongKind) {
    SimWindowSetup setup{.title = "zsh", .frame = {10, 20, 300, 200}};
    // These answers have a wrong kind or no value, except that a number is accepted for a flag:
    // AXFocused given as 1 is read as true below.
    setup.answers["AXMain"] = {AXError::success, AXValue{std::string("false")}};
    setup.answers["AXFocused"] = {AXError::success, AXValue{std::int64_t{1}}};
    setup.answers["AXEnabled"] = {AXError::success, {}};
    setup.answers["AXParent"] = {AXError::success, AXValue{Point{1, 2}}};
    AXElement window = windowElement(sim.addWindow(pid, setup));

    EXPECT_EQ(AX::axValue<Size>(window, "AXSize"), (Size{300, 200}));
    EXPECT_EQ(AX::axValue<Point>(window, "AXPosition"), (Point{10, 20}));
    EXPECT_EQ(AX::axValue<Size>(window, "AXPosition"), std::nullopt);
    EXPECT_EQ(AX::axValue<Point>(window, "AXTitle"), std::nullopt);
    EXPECT_EQ(AX::string(window, "AXTitle"), "zsh");
    EXPECT_EQ(AX::string(window, "AXMinimized"), std::nullopt);
    EXPECT_EQ(AX::string(window, "AXNoSuchThing"), std::nullopt);
    EXPECT_EQ(AX::bool_(window, "AXMinimized"), false);
    EXPECT_EQ(AX::bool_(window, "AXMain"), std::nullopt) << "a string is not false";
    EXPECT_EQ(AX::bool_(window, "AXFocused"), true);
    EXPECT_EQ(AX::bool_(window, "AXEnabled"), std::nullopt);
    EXPECT_EQ(AX::bool_(window, "AXNoSuchThing"), std::nullopt);
    EXPECT_TRUE(AX::element(window, "AXCloseButton").has_value());
    EXPECT_EQ(AX::element(window, "AXParent"), std::nullopt);
    EXPECT_EQ(AX::element(window, "AXTitle"), std::nullopt);
}

TEST_F(AXTest, RestackRaisesLastToFirstAndBringsTheFirstApplicationForward) {
    Pid other = sim.addApplication({.bundleID = "com.googlecode.iterm2"});
    WindowNumber a = sim.addWindow(pid, {});
    WindowNumber b = sim.addWindow(other, {});
    WindowNumber c = sim.addWindow(pid, {});
    WindowNumber d = sim.addWindow(pid, {});
    AXElement ea = windowElement(a), eb = windowElement(b), ec = windowElement(c);
    // Looking up the elements made calls of its own; they are dropped so that only those of
    // restack are compared.
    sim.clearCalls();

    // Raising c, then a, then b leaves b on top with a and c behind it. d isn't listed and ends up
    // last.
    AX::restack(sim, {{eb, other}, {ea, pid}, {ec, pid}});
    EXPECT_EQ(sim.frontToBack(), (std::vector<WindowNumber>{b, a, c, d}));
    EXPECT_EQ(sim.frontmost(), other);
    EXPECT_EQ(sim.app(other).mainWindow, b);

    std::vector<std::string> steps;
    for (const auto& call : sim.calls()) {
        // A call recorded without a name is labelled as a creation; just one is expected, although
        // the list covers two applications.
        steps.push_back(call.name.empty() ? "create" : call.name + " " + std::to_string(call.window));
    }
    auto w = [](const char* name, WindowNumber n) { return std::string(name) + " " + std::to_string(n); };
    EXPECT_EQ(steps, (std::vector<std::string>{"create", "AXFrontmost 0", w("AXRaise", c), w("AXRaise", a),
                                               w("AXRaise", b), w("AXMain", b)}));

    sim.clearCalls();
    AX::restack(sim, {});
    EXPECT_TRUE(sim.calls().empty());
}

} // namespace
} // namespace corvane
