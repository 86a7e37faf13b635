/*
 * Checks how a key code gets its display name: first from a fixed table, then from the keyboard
 * layout, and as "#" with the number when neither gives something printable.
 */
#include "app/model/KeyNames.hpp"

#include "app/windows/sim/SimKeyboardLayout.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(KeyNamesTest, NamesKeysByTableLayoutOrNumber) {
    SimKeyboardLayout layout;
    layout.overrides[10] = u"\u00B4";    // a dead key gives its mark
    layout.overrides[93] = u" \t";       // only whitespace
    layout.overrides[94] = u"\u00DF";    // upper-cases to two letters
    layout.overrides[95] = u"";          // nothing
    layout.overrides[102] = u"abcde";    // more than the system's four units
    struct Case {
        std::uint16_t keyCode;
        const char* name;
    };
    // Upper-casing may lengthen a name, as key 94 becomes "SS". Blank, empty or overlong layout
    // output falls back to the number.
    const Case cases[] = {
        {49, "Space"},       {53, "\u238B"},  {36, "\u21A9"}, {76, "\u2324"}, {90, "F20"},
        {0, "A"},            {44, "/"},       {18, "1"},      {10, "\u00B4"}, {94, "SS"},
        {93, "#93"},         {95, "#95"},     {102, "#102"},  {42, "\\"},     {200, "#200"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyNames::name(c.keyCode, layout), c.name) << c.keyCode;
    }
    EXPECT_EQ(KeyNames::specialKeys().size(), 36u);
    EXPECT_EQ(KeyNames::character(0, layout), "a") << "the character itself is not upper-cased";

    // Without a layout the table still answers, so Space keeps its name while key 0 drops from "A"
    // to "#0".
    layout.isAvailable = false;
    EXPECT_EQ(KeyNames::name(0, layout), "#0");
    EXPECT_EQ(KeyNames::name(49, layout), "Space");
}

} // namespace
} // namespace corvane
