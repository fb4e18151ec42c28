#include "platform/key_decoder.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace plume {
namespace {

// The keys of what a terminal sent; "|" stands for kSequenceGapMs of
// silence, and the input always ends in silence.
std::vector<DecodedKey> decode(const std::u32string& input) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (char32_t character : input) {
        if (character == U'|') {
            feed_silence(decoder, keys);
        } else {
            feed_character(decoder, character, keys);
        }
    }
    feed_silence(decoder, keys);
    return keys;
}

DecodedKey ext(std::uint8_t scan_code) {
    return DecodedKey{.extended = true, .code = scan_code};
}
DecodedKey key(std::uint8_t code) {
    return DecodedKey{.extended = false, .code = code};
}

TEST(KeyDecoder, SequencesWithTheirTiming) {
    struct Case {
        const char* name;
        std::u32string input;
        std::vector<DecodedKey> keys;
    };
    const Case cases[] = {
        {"lone Esc", U"\x1b", {key(kKeyEscape)}},
        {"Esc, silence, Esc", U"\x1b|\x1b", {key(kKeyEscape), key(kKeyEscape)}},
        {"Down", U"\x1b[B", {ext(scan::kDown)}},
        {"Down in application mode", U"\x1bOB", {ext(scan::kDown)}},
        {"Down then a letter", U"\x1b[Bx", {ext(scan::kDown), key('x')}},
        {"Down split over a slow link", U"\x1b[B", {ext(scan::kDown)}},  // bytes within the gap: one key
        {"Down broken by silence", U"\x1b[|B", {key('B')}},
        {"Home, End, Ins, Del",
         U"\x1b[H\x1b[4~\x1b[2~\x1b[3~",
         {ext(scan::kHome), ext(scan::kEnd), ext(scan::kInsert), ext(scan::kDelete)}},
        {"F1 three ways, F10, F12",
         U"\x1bOP\x1b[11~\x1b[[A\x1b[21~\x1b[24~",
         {ext(scan::kF1), ext(scan::kF1), ext(scan::kF1), ext(scan::kF10), ext(scan::kF12)}},
        {"Ctrl-Left, Ctrl-Right, Ctrl-End",
         U"\x1b[1;5D\x1bOc\x1b[1;5F",
         {ext(scan::kCtrlLeft), ext(scan::kCtrlRight), ext(scan::kCtrlEnd)}},
        {"keypad Enter", U"\x1bOM", {key(kKeyEnter)}},
        {"keypad digits and operators",
         U"\x1bOq\x1bOp\x1bOy\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn",
         {key('1'), key('0'), key('9'), key('+'), key('-'), key('*'), key('/'), key('.')}},
        {"Alt-x, Alt-1 dropped",
         U"\x1bx\x1b"
         U"1a",
         {key('a')}},
        {"Alt-Enter, Ctrl-Alt-a dropped", U"\x1b\r\x1b\x01z", {key('z')}},
        {"Alt with a letter beyond ASCII dropped", U"\x1b\u00e9y", {key('y')}},
        {"Alt-Up (Esc Esc [A) dropped whole", U"\x1b\x1b[Aq", {key('q')}},
        {"Esc Esc quickly: Esc twice", U"\x1b\x1b", {key(kKeyEscape), key(kKeyEscape)}},
        {"Esc held: Esc each time", std::u32string(10, U'\x1b'), std::vector<DecodedKey>(10, key(kKeyEscape))},
        {"a sequence broken off by an Esc: the new one counts", U"\x1b[1\x1b[B", {ext(scan::kDown)}},
        {"unknown sequence dropped whole", U"\x1b[99;9zk", {key('k')}},
        {"Alt-[ then silence dropped", U"\x1b[|w", {key('w')}},
        {"Ctrl-H is Backspace", U"\x08", {key(kKeyBackspace)}},
        {"DEL is Backspace", U"\x7f", {key(kKeyBackspace)}},
        {"an overlong sequence dropped whole, the next key works", U"\x1b[12345678901234Ak", {key('k')}},
        {"typed characters",
         U"a\r\n\x7f\u00e9\u2591\x10",
         {key('a'), key(kKeyEnter), key(kKeyEnter), key(kKeyBackspace), key(0x82), key(0xB0), key(kKeyCtrlP)}},
        {"no PC code: dropped",
         U"\u20ac\x1c"
         U"b",
         {key('b')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.input), c.keys) << c.name;
    }
}

// A sequence longer than any terminal sends is dropped whole at its final
// byte, however long it is; what follows is read again.
TEST(KeyDecoder, OverlongSequenceIsDroppedWhole) {
    std::u32string input = U"\x1b[";
    input.append(40, U'1');
    input += U"Ak";  // "A" would end a Up
    EXPECT_EQ(decode(input), std::vector<DecodedKey>{key('k')});
}

// Bytes in the locale's encoding: UTF-8 decoded, and a byte that is no
// character there dropped, with every key after it working.
std::vector<DecodedKey> decode_bytes(const char* locale, const std::string& input) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (char byte : input) {
        if (byte == '|') {
            feed_silence(decoder, keys);
        } else {
            feed_byte(decoder, static_cast<std::uint8_t>(byte), keys);
        }
    }
    feed_silence(decoder, keys);
    std::setlocale(LC_CTYPE, before.c_str());
    return keys;
}

struct BytesCase {
    const char* name;
    const char* locale;
    std::string input;
    std::vector<DecodedKey> keys;
};

void expect_decoded(const std::vector<BytesCase>& cases) {
    for (const BytesCase& c : cases) {
        EXPECT_EQ(decode_bytes(c.locale, c.input), c.keys) << c.name;
    }
}

TEST(KeyDecoder, BytesThatAreNoCharacterAreDroppedAndTheNextKeyWorks) {
    expect_decoded({
        {"UTF-8 é and ░", "C.UTF-8", "\xC3\xA9\xE2\x96\x91", {key(0x82), key(0xB0)}},
        {"a Latin-1 é, then Esc", "C.UTF-8", "\xE9\x1b", {key(kKeyEscape)}},
        {"0xFF, then Down", "C.UTF-8", "\xFF\x1b[B", {ext(scan::kDown)}},
        {"0x80, then Enter", "C.UTF-8", "\x80\r", {key(kKeyEnter)}},
        {"a lone 0xC3, then Esc", "C.UTF-8", "\xC3\x1b", {key(kKeyEscape)}},
        {"a lone 0xC3, silence, a", "C.UTF-8", "\xC3|a", {key('a')}},
        {"0xC3 broken off by a new é", "C.UTF-8", "\xC3\xC3\xA9", {key(0x82)}},
        {"0xC3 broken off by an ASCII a: the A9 after it is no é",
         "C.UTF-8",
         "\xC3"
         "a\xA9",
         {key('a')}},
        {"0xC3 broken off by silence: the A9 after it is no é", "C.UTF-8", "\xC3|\xA9", {}},
        {"Alt-a with the meta bit (0xE1), then Up", "C.UTF-8", "\xE1\x1b[A", {ext(scan::kUp)}},
        {"bytes beyond ASCII in the C locale", "C", "\xE9\xFFq\x1b", {key('q'), key(kKeyEscape)}},
    });
}

// Locales whose encodings are neither UTF-8 nor one byte per ASCII-only
// character, made for the test: KOI8-R, whose bytes 0x80 to 0x9F are box
// drawing (no C1 controls there), and EUC-JP, whose characters are two
// bytes that an ASCII byte or silence breaks off as in UTF-8.
TEST(KeyDecoder, OtherEncodingsOfTheLocale) {
    const char* scratch = std::getenv("TMPDIR");
    std::string folder = std::string(scratch != nullptr ? scratch : "/tmp") + "/plume-locales.XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    struct Locale {
        const char* source;
        const char* charmap;
        const char* name;
    };
    for (const Locale& made : {Locale{"ru_RU", "KOI8-R", "ru_RU.KOI8-R"}, Locale{"ja_JP", "EUC-JP", "ja_JP.EUC-JP"}}) {
        const std::string into = folder + "/" + made.name;
        const pid_t child = ::fork();
        if (child == 0) {
            if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execlp("localedef", "localedef", "-i", made.source, "-f", made.charmap, into.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_NE(WEXITSTATUS(status), 127) << "localedef is not installed (Debian's locales package)";
        ASSERT_TRUE(std::filesystem::exists(into + "/LC_CTYPE")) << "localedef made no " << made.name;
    }
    ASSERT_EQ(::setenv("LOCPATH", folder.c_str(), 1), 0);
    expect_decoded({
        {"KOI8-R box drawing and a no-break space", "ru_RU.KOI8-R", "\x80\x81\x9A", {key(0xC4), key(0xB3), key(0xFF)}},
        {"KOI8-R Cyrillic, not in code page 437, dropped", "ru_RU.KOI8-R", "\xC1q", {key('q')}},
        {"EUC-JP box drawing and alpha", "ja_JP.EUC-JP", "\xA8\xA1\xA6\xC1", {key(0xC4), key(0xE0)}},
        {"EUC-JP broken off by an ASCII a",
         "ja_JP.EUC-JP",
         "\xA8"
         "a\xA1",
         {key('a')}},
        {"EUC-JP broken off by silence", "ja_JP.EUC-JP", "\xA8|\xA1", {}},
    });
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Every key as the terminals themselves describe it: the strings that
// terminfo gives, decoded to the key each capability names. The list of
// names and keys is written here, apart from the decoder's table, so that
// a row of the table that decodes End as Home turns this red.
TEST(KeyDecoder, EveryTerminalsKeysAsItsTerminfoNamesThem) {
    struct Capability {
        const char* name;
        DecodedKey key;
    };
    const Capability capabilities[] = {
        {"kcuu1", ext(scan::kUp)},     {"kcud1", ext(scan::kDown)},   {"kcub1", ext(scan::kLeft)},
        {"kcuf1", ext(scan::kRight)},  {"khome", ext(scan::kHome)},   {"kend", ext(scan::kEnd)},
        {"kich1", ext(scan::kInsert)}, {"kdch1", ext(scan::kDelete)}, {"kpp", ext(scan::kPageUp)},
        {"knp", ext(scan::kPageDown)}, {"kf1", ext(scan::kF1)},       {"kf2", ext(scan::kF2)},
        {"kf3", ext(scan::kF3)},       {"kf4", ext(scan::kF4)},       {"kf5", ext(scan::kF5)},
        {"kf6", ext(scan::kF6)},       {"kf7", ext(scan::kF7)},       {"kf8", ext(scan::kF8)},
        {"kf9", ext(scan::kF9)},       {"kf10", ext(scan::kF10)},     {"kf11", ext(scan::kF11)},
        {"kf12", ext(scan::kF12)},     {"kent", key(kKeyEnter)},
    };
    // The keypad's corners and centre: a character of the keypad, as with
    // Num Lock on (the terminals disagree on which key is which corner).
    const char* const keypad[] = {"ka1", "ka3", "kb2", "kc1", "kc3"};
    int checked = 0;
    for (const char* terminal :
         {"xterm", "xterm-256color", "screen", "tmux", "linux", "vt220", "rxvt-unicode", "putty"}) {
        int error = 0;
        ASSERT_EQ(setupterm(const_cast<char*>(terminal), -1, &error), OK)
            << terminal << ": no terminfo entry (Debian's ncurses-term holds it)";
        const auto decoded = [&](const char* name, std::vector<DecodedKey>& keys) {
            const char* value = tigetstr(const_cast<char*>(name));
            if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
                return false;  // the terminal has no such key
            }
            std::u32string input;
            for (const char* byte = value; *byte != '\0'; ++byte) {
                input.push_back(static_cast<unsigned char>(*byte));
            }
            keys = decode(input);
            return true;
        };
        std::vector<DecodedKey> keys;
        for (const Capability& capability : capabilities) {
            if (decoded(capability.name, keys)) {
                EXPECT_EQ(keys, std::vector<DecodedKey>{capability.key}) << terminal << " " << capability.name;
                ++checked;
            }
        }
        for (const char* name : keypad) {
            if (decoded(name, keys)) {
                ASSERT_EQ(keys.size(), 1u) << terminal << " " << name;
                EXPECT_FALSE(keys[0].extended) << terminal << " " << name;
                EXPECT_NE(std::string_view("0123456789.").find(static_cast<char>(keys[0].code)), std::string_view::npos)
                    << terminal << " " << name;
            }
        }
        del_curterm(cur_term);
    }
    EXPECT_GT(checked, 150);  // nearly every capability of eight terminals
}

TEST(KeyDecoder, TheGapAllowsASlowLinkAndALoneEscStillActsQuickly) {
    EXPECT_GE(kSequenceGapMs, 100);
    EXPECT_LT(kSequenceGapMs, 250);
}

}  // namespace
}  // namespace plume
