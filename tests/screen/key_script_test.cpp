#include "backends/key_script.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

using Codes = std::vector<std::uint8_t>;

TEST(KeyCodes, NamesGiveThePcCodes) {
    struct Case {
        const char* name;
        Codes codes;
    };
    const Case cases[] = {
        {"7", {55}},        {"y", {121}},       {"Y", {89}},         {"#", {35}},
        {"Space", {32}},    {"Esc", {27}},      {"Enter", {13}},     {"Tab", {9}},
        {"Backspace", {8}}, {"Up", {0, 72}},    {"Left", {0, 75}},   {"Right", {0, 77}},
        {"Down", {0, 80}},  {"Home", {0, 71}},  {"End", {0, 79}},    {"PgUp", {0, 73}},
        {"PgDn", {0, 81}},  {"Ins", {0, 82}},   {"Del", {0, 83}},    {"F1", {0, 59}},
        {"F10", {0, 68}},   {"F11", {0, 133}},  {"F12", {0, 134}},   {"esc", {27}},
        {"Foo", {}},        {"F13", {}},        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(key_codes(c.name), c.codes) << c.name;
}

struct Typed {
    std::uint64_t at;
    int code;
    bool operator==(const Typed&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Typed& t) {
        return os << t.code << "@" << t.at;
    }
};

std::vector<Typed> keys_of(const std::vector<ScriptEvent>& events) {
    std::vector<Typed> out;
    for (const ScriptEvent& e : events) {
        if (e.kind == ScriptEvent::Kind::Key) out.push_back({e.at_ms, e.code});
    }
    return out;
}

TEST(KeyScript, TimesKeysTextBytesAndShots) {
    std::vector<ScriptEvent> events;
    std::uint64_t end = parse_key_script(
        "# a comment\n"
        "\n"
        "key 7 Left\n"
        "wait 250   # pause\n"
        "text Ann  B#\n"
        "byte 0 200 255\r\n"
        "wait 1000\n"
        "shot board\n"
        "key #\n",
        100, events);
    EXPECT_EQ(end, 1350u);
    EXPECT_EQ(keys_of(events), (std::vector<Typed>{{100, '7'}, {100, 0}, {100, 75},
                                                   {350, 'A'}, {350, 'n'}, {350, 'n'},
                                                   {350, ' '}, {350, ' '}, {350, 'B'},
                                                   {350, '#'},
                                                   {350, 0}, {350, 200}, {350, 255},
                                                   {1350, '#'}}));
    ASSERT_EQ(events[events.size() - 2].kind, ScriptEvent::Kind::Shot);
    EXPECT_EQ(events[events.size() - 2].name, "board");
    EXPECT_EQ(events[events.size() - 2].at_ms, 1350u);
}

TEST(KeyScript, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"key 7\nkey Foo\n", 2, "Foo"},
        {"wait\n", 1, "wait"},
        {"wait -5\n", 1, "wait"},
        {"wait 10ms\n", 1, "wait"},
        {"byte 256\n", 1, "256"},
        {"byte x\n", 1, "byte"},
        {"\n\nshot ../escape\n", 3, "shot"},
        {"shot\n", 1, "shot"},
        {"press 7\n", 1, "press"},
        {"key\n", 1, "key"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events;
        try {
            parse_key_script(c.text, 0, events);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line, c.line) << c.text;
            EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
        }
    }
}

}  // namespace
}  // namespace pc
