#include <curses.h>

#include <gtest/gtest.h>

#include "platform/curses/key_decoder.h"
#include "platform/keyboard.h"

namespace plume {
namespace {

TEST(KeyDecoder, FunctionKeysBecomeScanCodes) {
    // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): the table reads best in this order
    struct Case {
        int key;
        const char* name;
        bool extended;
        std::uint8_t code;
    };
    const Case cases[] = {
        {KEY_UP, "", true, 72},     {KEY_DOWN, "", true, 80},   {KEY_LEFT, "", true, 75},
        {KEY_RIGHT, "", true, 77},  {KEY_HOME, "", true, 71},   {KEY_END, "", true, 79},
        {KEY_PPAGE, "", true, 73},  {KEY_NPAGE, "", true, 81},  {KEY_IC, "", true, 82},
        {KEY_DC, "", true, 83},     {KEY_F(1), "", true, 59},   {KEY_F(10), "", true, 68},
        {KEY_F(11), "", true, 133}, {KEY_F(12), "", true, 134}, {KEY_BACKSPACE, "", false, 8},
        {KEY_ENTER, "", false, 13}, {600, "kLFT5", true, 115},  {601, "kRIT5", true, 116},
        {602, "kEND5", true, 117},
    };
    for (const Case& c : cases) {
        const DecodedKey key = decode_function_key(c.key, c.name);
        EXPECT_TRUE(key.valid) << c.key;
        EXPECT_EQ(key.extended, c.extended) << c.key;
        EXPECT_EQ(key.code, c.code) << c.key;
    }
    EXPECT_FALSE(decode_function_key(KEY_MOUSE, "KEY_MOUSE").valid);
    EXPECT_FALSE(decode_function_key(700, "kUP5").valid);
}

TEST(KeyDecoder, TypedCharacters) {
    struct Case {
        char32_t character;
        bool valid;
        std::uint8_t code;
    };
    const Case cases[] = {
        {U'\r', true, 13},  {U'\n', true, 13}, {127, true, 8},    {8, true, 8},        {9, true, 9},
        {27, true, 27},     {1, true, 1},      {16, true, 16},    {26, true, 26},      {0, false, 0},
        {28, false, 0},     {U'a', true, 'a'}, {U'~', true, '~'}, {U'é', true, 0x82},  {U'░', true, 0xB0},
        {U'ß', true, 0xE1}, {U'€', false, 0},  {U'☺', false, 0},  {0x1F600, false, 0},
    };
    for (const Case& c : cases) {
        const DecodedKey key = decode_typed_character(c.character);
        EXPECT_EQ(key.valid, c.valid) << static_cast<unsigned>(c.character);
        EXPECT_FALSE(key.extended);
        if (c.valid) {
            EXPECT_EQ(key.code, c.code) << static_cast<unsigned>(c.character);
        }
    }
}

}  // namespace
}  // namespace plume
