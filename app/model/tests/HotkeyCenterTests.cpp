/*
 * Checks the registration of hotkeys with a simulated system registry and the way from a key press
 * to an action. A press is only queued by the registry and reaches the handler when the loop runs,
 * which lets a test change the bindings or destroy the center in between. Each registration pass
 * replaces the previous one and numbers its keys from 1. The actions append their key to a shared
 * log, so the log shows what ran and in which order.
 */
#include "app/model/HotkeyCenter.hpp"

#include "app/support/ManualLoop.hpp"
#include "app/windows/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Mods = Hotkey::Modifiers;
constexpr Mods controlOption{Mods::control, Mods::option};
constexpr std::uint32_t controlOptionMask = HotKeys::controlKey | HotKeys::optionKey;

class HotkeyCenterTest : public ::testing::Test {
protected:
    // The order of these members matters: the registry is built on the loop and the center on the
    // registry, and they are destroyed in reverse.
    ManualLoop loop{0};
    SimHotKeys keys{loop};
    HotkeyCenter center{keys};
    std::vector<std::string> ran;

    HotkeyCenter::Binding binding(std::string key, std::uint16_t keyCode, Mods modifiers = controlOption) {
        return {key, Hotkey{keyCode, modifiers}, [this, key] { ran.push_back(key); }};
    }
    std::vector<std::uint32_t> systemIDs() const {
        std::vector<std::uint32_t> ids;
        // Each registration must carry the application's signature, since the handler tells its
        // own events from others by it.
        for (const auto& r : keys.registered()) {
            EXPECT_EQ(r.id.signature, HotKeys::fourCharCode("CVhk"));
            ids.push_back(r.id.id);
        }
        return ids;
    }
    // Presses and delivers at once. Tests that need something to happen between the two call the
    // registry directly.
    void press(std::uint16_t keyCode, std::uint32_t mask = controlOptionMask) {
        keys.pressKey(keyCode, mask);
        loop.runPending();
    }
};

TEST_F(HotkeyCenterTest, IdsCountUpPastRefusalsAndRepeatsUseNone) {
    keys.setTaken(15, controlOptionMask);
    // The ids run a = 1, b = 2, taken = 3, c = 4. A repeated combination is turned away before it
    // gets a number, while one the system refuses uses its number up, hence 1, 2, 4.
    center.register_({binding("a", 37), binding("repeat", 37), binding("b", 9), binding("taken", 15),
                      binding("c", 46, Mods{Mods::command, Mods::shift})});
    EXPECT_EQ(center.failedKeys(), (std::set<std::string>{"repeat", "taken"}));
    EXPECT_EQ(center.registeredIDs(), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(systemIDs(), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(keys.registered().back().modifiers, HotKeys::cmdKey | HotKeys::shiftKey);

    press(37);
    press(46, HotKeys::cmdKey | HotKeys::shiftKey);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
}

TEST_F(HotkeyCenterTest, EveryModifierHasItsSystemBit) {
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods{}), 0u);
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods::control), 0x1000u);
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods::option), 0x800u);
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods::shift), 0x200u);
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods::command), 0x100u);
    // The four bits add up to 0x1000 + 0x800 + 0x200 + 0x100 = 0x1B00.
    EXPECT_EQ(HotkeyCenter::systemModifiers(Mods(0xFF)), 0x1B00u) << "bits beyond the four flags are dropped";
}

TEST_F(HotkeyCenterTest, AnEmptyListUnregistersAllAndAFailedHandlerInstallIsRetried) {
    keys.installFails = true;
    keys.setTaken(9, controlOptionMask);
    center.register_({binding("a", 37), binding("b", 9)});
    EXPECT_EQ(keys.handlerCount(), 0u);
    keys.installFails = false;
    // Even an empty list tries to install the missing handler, so the count goes from 0 to 1 here.
    center.register_({});
    EXPECT_EQ(keys.handlerCount(), 1u);
    EXPECT_TRUE(keys.registered().empty());
    EXPECT_TRUE(center.failedKeys().empty());
    center.register_({binding("a", 37)});
    EXPECT_EQ(keys.handlerCount(), 1u) << "the handler is installed once";
}

TEST_F(HotkeyCenterTest, SuspensionKeepsTheNewListAndTheOldFailuresUntilLifted) {
    keys.setTaken(9, controlOptionMask);
    center.register_({binding("a", 37), binding("b", 9)});
    center.setSuspended(true);
    EXPECT_TRUE(keys.registered().empty());
    press(37);
    EXPECT_TRUE(ran.empty());

    // While suspended the list is only stored. No pass runs, so the failures shown are still those
    // of the last real one.
    center.register_({binding("c", 46)});
    EXPECT_TRUE(keys.registered().empty());
    EXPECT_EQ(center.failedKeys(), (std::set<std::string>{"b"})) << "still the previous pass";

    center.setSuspended(false);
    EXPECT_TRUE(center.failedKeys().empty());
    // Only the stored list is registered when the suspension ends, so "c" gets id 1 and "a" does
    // not return.
    EXPECT_EQ(systemIDs(), (std::vector<std::uint32_t>{1}));
    press(46);
    EXPECT_EQ(ran, (std::vector<std::string>{"c"}));
    center.setSuspended(false);
    EXPECT_EQ(systemIDs(), (std::vector<std::uint32_t>{1})) << "lifting again registers anew from 1";
}

TEST_F(HotkeyCenterTest, OddEventsAreAnsweredAndDoNothing) {
    center.register_({binding("a", 37)});
    keys.deliver({HotKeys::eventParameterNotFoundErr, {}});
    // Id 1 belongs to "a", so the signature alone keeps this event from running it. The next event
    // has the right signature but an id that was not given out.
    keys.deliver({HotKeys::noErr, {HotKeys::fourCharCode("XXhk"), 1}});
    keys.deliver({HotKeys::noErr, {HotkeyCenter::signature, 7}});
    loop.runPending();
    EXPECT_TRUE(ran.empty());
    // An event whose id cannot be read is answered with its own error; foreign and unknown ids are
    // answered with noErr.
    EXPECT_EQ(keys.answers(),
              (std::vector<OSStatus>{HotKeys::eventParameterNotFoundErr, HotKeys::noErr, HotKeys::noErr}));
}

TEST_F(HotkeyCenterTest, APressFromAnEarlierPassDoesNothingAndAnActionMayRegisterAnew) {
    center.register_({binding("a", 37), binding("b", 9)});
    keys.pressKey(9, controlOptionMask); // id 2, delivered after the next pass
    center.register_({binding("b", 9)}); // b is id 1 now; id 2 is gone
    loop.runPending();
    EXPECT_TRUE(ran.empty());

    // The action replaces the very list it was started from, so the center must cope with its
    // bindings changing during a call.
    center.register_({{"again", Hotkey{37, controlOption}, [this] {
                           ran.push_back("again");
                           center.register_({binding("after", 46)});
                       }}});
    press(37);
    press(46);
    EXPECT_EQ(ran, (std::vector<std::string>{"again", "after"}));
}

TEST_F(HotkeyCenterTest, TheHandlerOutlivingTheRegistryDoesNothing) {
    auto other = std::make_unique<HotkeyCenter>(keys);
    other->register_({binding("gone", 6)});
    // The press is still queued when the center goes. The action writes to the fixture's log,
    // which lives on, so a late run would be seen.
    keys.pressKey(6, controlOptionMask);
    other.reset();
    loop.runPending();
    EXPECT_TRUE(ran.empty());
}

} // namespace
} // namespace corvane
