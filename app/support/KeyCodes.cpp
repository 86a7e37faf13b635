/*
 * Translates between key positions and characters by scanning one constant table from the front.
 * Lookup by code sees both keyboard blocks, while the two lookups by character split the table on
 * the keypad flag, so '1' gives position 18 from one and 83 from the other. A miss is an empty
 * optional.
 */
#include "app/support/KeyCodes.hpp"


namespace corvane::KeyCodes {
namespace {

// Codes are unique, and so is a character within its block, so the order of rows does not affect a
// lookup. Rows without a fourth value belong to the main block.
constexpr CharacterKey table[] = {
    {0, 'a', 'A'},  {1, 's', 'S'},  {2, 'd', 'D'},  {3, 'f', 'F'},  {4, 'h', 'H'},  {5, 'g', 'G'},
    {6, 'z', 'Z'},  {7, 'x', 'X'},  {8, 'c', 'C'},  {9, 'v', 'V'},  {11, 'b', 'B'}, {12, 'q', 'Q'},
    {13, 'w', 'W'}, {14, 'e', 'E'}, {15, 'r', 'R'}, {16, 'y', 'Y'}, {17, 't', 'T'}, {18, '1', '!'},
    {19, '2', '@'}, {20, '3', '#'}, {21, '4', '$'}, {22, '6', '^'}, {23, '5', '%'}, {24, '=', '+'},
    {25, '9', '('}, {26, '7', '&'}, {27, '-', '_'}, {28, '8', '*'}, {29, '0', ')'}, {30, ']', '}'},
    {31, 'o', 'O'}, {32, 'u', 'U'}, {33, '[', '{'}, {34, 'i', 'I'}, {35, 'p', 'P'}, {37, 'l', 'L'},
    {38, 'j', 'J'}, {39, '\'', '"'}, {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'}, {43, ',', '<'},
    {44, '/', '?'}, {45, 'n', 'N'}, {46, 'm', 'M'}, {47, '.', '>'}, {50, '`', '~'},
    // The keypad types the same with or without shift.
    {65, '.', '.', true}, {67, '*', '*', true}, {69, '+', '+', true}, {75, '/', '/', true},
    {78, '-', '-', true}, {81, '=', '=', true}, {82, '0', '0', true}, {83, '1', '1', true},
    {84, '2', '2', true}, {85, '3', '3', true}, {86, '4', '4', true}, {87, '5', '5', true},
    {88, '6', '6', true}, {89, '7', '7', true}, {91, '8', '8', true}, {92, '9', '9', true},
};

} // namespace

std::span<const CharacterKey> characterKeys() {
    // The span views static storage, so it stays valid after the call.
    return table;
}

std::optional<CharacterKey> characterKey(std::uint16_t keyCode) {
    for (const CharacterKey& key : table) {
        if (key.keyCode == keyCode) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<CharacterKey> keyTyping(char character) {
    for (const CharacterKey& key : table) {
        // Both 'a' and 'A' return the entry with code 0; a caller that needs to know whether shift
        // is held compares the character with `shifted`.
        if (!key.keypad && (key.plain == character || key.shifted == character)) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<CharacterKey> keypadKeyTyping(char character) {
    for (const CharacterKey& key : table) {
        if (key.keypad && key.plain == character) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace corvane::KeyCodes
