/*
 * Exercises the simulated hot key registry and keyboard layout. A registration is refused while
 * its combination is held; a press that matches one queues an event on the loop, and the handler's
 * return value is recorded as an answer once the event is delivered. Handlers must therefore be
 * installed and the loop run before any effect can be seen.
 */
#include "app/windows/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr std::uint32_t signature = HotKeys::fourCharCode("CVhk");

TEST(SimHotKeysTest, RefusesTakenAndRepeatedCombinationsAndDeliversPressesLater) {
    ManualLoop loop{0};
    SimDesktop sim{loop};
    SimHotKeys& keys = sim.hotKeys();
    std::vector<std::string> requests;
    keys.onRequest = [&](const std::string& text) { requests.push_back(text); };
    // Marks the combination as held outside this registry, so no earlier registration here is
    // needed for the refusal.
    keys.setTaken(37, HotKeys::controlKey | HotKeys::optionKey);

    std::vector<EventHotKeyID> pressed;
    ASSERT_TRUE(keys.installHotKeyHandler([&](const HotKeyEvent& event) {
        pressed.push_back(event.hotKeyID);
        return HotKeys::noErr;
    }));

    auto taken = keys.registerHotKey(37, HotKeys::controlKey | HotKeys::optionKey, {signature, 1});
    EXPECT_EQ(taken.status, HotKeys::eventHotKeyExistsErr);
    EXPECT_FALSE(taken.ref);
    EXPECT_EQ(requests.size(), 1u);

    auto first = keys.registerHotKey(6, HotKeys::controlKey, {signature, 2});
    ASSERT_EQ(first.status, HotKeys::noErr);
    ASSERT_TRUE(first.ref);
    // The identifier differs from the first one; key code and modifiers alone decide whether two
    // registrations clash.
    EXPECT_EQ(keys.registerHotKey(6, HotKeys::controlKey, {signature, 3}).status,
              HotKeys::eventHotKeyExistsErr)
        << "a combination registered already is refused";

    EXPECT_FALSE(keys.pressKey(6, HotKeys::controlKey | HotKeys::shiftKey))
        << "other modifiers: not a hot key";
    EXPECT_TRUE(keys.pressKey(6, HotKeys::controlKey));
    EXPECT_TRUE(pressed.empty()) << "delivered on a later turn, not inside the press";
    loop.runPending();
    EXPECT_EQ(pressed, (std::vector<EventHotKeyID>{{signature, 2}}));
    EXPECT_EQ(keys.answers(), (std::vector<OSStatus>{HotKeys::noErr}));

    EXPECT_EQ(keys.unregisterHotKey(*first.ref), HotKeys::noErr);
    // A reference is good for one removal; the second attempt is answered with an error.
    EXPECT_EQ(keys.unregisterHotKey(*first.ref), HotKeys::eventHotKeyInvalidErr);
    EXPECT_FALSE(keys.pressKey(6, HotKeys::controlKey));
    // Passing false releases the combination, so the registration refused at the start now
    // succeeds.
    keys.setTaken(37, HotKeys::controlKey | HotKeys::optionKey, false);
    EXPECT_EQ(keys.registerHotKey(37, HotKeys::controlKey | HotKeys::optionKey, {signature, 4}).status,
              HotKeys::noErr);
}

TEST(SimHotKeysTest, AQueuedPressOutlivingTheRegistryDoesNothing) {
    ManualLoop loop{0};
    int calls = 0;
    {
        SimHotKeys keys{loop};
        (void)keys.installHotKeyHandler([&](const HotKeyEvent&) {
            ++calls;
            return HotKeys::noErr;
        });
        // This only queues the event. The registry is destroyed at the closing brace, and the loop
        // then still holds an entry that must not reach the handler.
        keys.deliver({HotKeys::noErr, {signature, 1}});
    }
    loop.runPending();
    EXPECT_EQ(calls, 0);
}

TEST(SimKeyboardLayoutTest, TypesTheUsAnsiCharacters) {
    SimKeyboardLayout layout;
    EXPECT_EQ(layout.translate(0), u"a");
    EXPECT_EQ(layout.translate(44), u"/");
    EXPECT_EQ(layout.translate(18), u"1");
    EXPECT_EQ(layout.translate(83), u"1") << "keypad 1";
    EXPECT_EQ(layout.translate(49), u" ");
    // A key that types no character gives nullopt, not an empty string.
    EXPECT_EQ(layout.translate(123), std::nullopt);
    // An entry without a value still counts as an override: it silences a key that the built-in
    // layout would translate.
    layout.overrides[0] = std::nullopt;
    EXPECT_EQ(layout.translate(0), std::nullopt);
}

} // namespace
} // namespace corvane
