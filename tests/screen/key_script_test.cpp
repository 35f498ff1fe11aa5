// Key scripts: key names and their codes, the commands and their times, and odd scripts (a
// byte order mark, stray control bytes, a folder, a pipe, a device or a socket named as the
// script, a script or a line far too long).
#include "backends/input/key_script.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "pc/machine.h"
#include "rig/temp_folder.h"

namespace pc {
namespace {

using namespace std::string_literals;
using Codes = std::vector<std::uint8_t>;

// Checks key scripts from single key names up to whole files given to boot(). key_codes() turns a
// name into bytes, parse_key_script() appends timed events and returns the time at which the
// script ends, and KeyScript takes texts through add() and hands out their events through next()
// and pop(). A bad line in a text is thrown as ScriptError with its line number, while a script
// file that boot() refuses is thrown as ProgramEnd with an exit status and a message.
TEST(KeyCodes, NamesGiveThePcCodes) {
    struct Case {
        const char* name;
        Codes codes;
    };
    // Single characters keep their case, y being 121 and Y 89, but "esc" is taken like "Esc".
    // Unknown names and the empty name give no codes instead of an error, which leaves the
    // complaint to the caller.
    const Case cases[] = {
        {"7", {55}},        {"y", {121}},      {"Y", {89}},       {"#", {35}},
        {"Space", {32}},    {"Esc", {27}},     {"Enter", {13}},   {"Tab", {9}},
        {"Backspace", {8}}, {"Up", {0, 72}},   {"Left", {0, 75}}, {"Right", {0, 77}},
        {"Down", {0, 80}},  {"Home", {0, 71}}, {"End", {0, 79}},  {"PgUp", {0, 73}},
        {"PgDn", {0, 81}},  {"Ins", {0, 82}},  {"Del", {0, 83}},  {"F1", {0, 59}},
        {"F10", {0, 68}},   {"F11", {0, 133}}, {"F12", {0, 134}}, {"esc", {27}},
        {"Foo", {}},        {"F13", {}},       {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(key_codes(c.name), c.codes) << c.name;
}

// One byte and the time it is typed, so a key with two codes makes two entries with the same time.
struct Typed {
    std::uint64_t at;
    int code;
    bool operator==(const Typed&) const = default;
    // Lets a failed comparison print readable entries, such as 75@100 for code 75 at 100 ms.
    friend std::ostream& operator<<(std::ostream& os, const Typed& t) {
        return os << t.code << "@" << t.at;
    }
};

// Keeps the order of the events and leaves out those that type nothing, such as shots.
std::vector<Typed> keys_of(const std::vector<ScriptEvent>& events) {
    std::vector<Typed> out;
    for (const ScriptEvent& e : events) {
        if (e.kind == ScriptEvent::Kind::Key) out.push_back({e.at_ms, e.code});
    }
    return out;
}

TEST(KeyScript, TimesKeysTextBytesAndShots) {
    std::vector<ScriptEvent> events;
    // The clock starts at 100, the waits move it to 350 and then 1350, and everything between two
    // waits shares one time. In `text` both spaces and the # are typed, while the # after `wait
    // 250` starts a comment. The carriage return after 255 is not part of the number.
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
    EXPECT_EQ(keys_of(events), (std::vector<Typed>{{100, '7'},
                                                   {100, 0},
                                                   {100, 75},
                                                   {350, 'A'},
                                                   {350, 'n'},
                                                   {350, 'n'},
                                                   {350, ' '},
                                                   {350, ' '},
                                                   {350, 'B'},
                                                   {350, '#'},
                                                   {350, 0},
                                                   {350, 200},
                                                   {350, 255},
                                                   {1350, '#'}}));
    // The shot is last but one because `key #` adds a single event after it, at the same time.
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
        {"key 7\nend\n\n# over\nkey 8\n", 5, "follow end"},
        {"end now\n", 1, "end"},
        {"drive\n", 1, "drive"},
        {"drive kept\n", 1, "drive"},
        {"drive installed ../records.dat\n", 1, "drive"},
        {"drive new a.dat b.dat\n", 1, "drive"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events;
        try {
            parse_key_script(c.text, 0, events);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line, c.line) << c.text;
            // Only a fragment is compared, so the wording around it may change as long as the
            // culprit is still named.
            EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
        }
    }
}

// A recording's drive line: the first one counts; a script without one (written by hand) has
// none, and neither line types anything.
TEST(KeyScript, TheDriveLineOfARecording) {
    struct Case {
        const char* text;
        std::optional<RecordedDrive> drive;
    };
    // The flag is true for `installed` and false for `new`, and the file name may be left out
    // after `new`. With two drive lines the result is a.dat, from the first.
    const Case cases[] = {
        {"# heading\ndrive installed bug-records.dat\nkey 7\nend\n",
         RecordedDrive{true, "bug-records.dat"}},
        {"drive new   # no record file yet\nkey 7\n", RecordedDrive{false, ""}},
        {"drive new a.dat\ndrive installed b.dat\nkey 7\n", RecordedDrive{false, "a.dat"}},
        {"key 7\nwait 10\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recorded_drive(c.text), c.drive) << c.text;
        // The same text must also pass the full parser, with the 7 as its only key at time 0: the
        // drive line neither types nor takes time.
        std::vector<ScriptEvent> events;
        parse_key_script(c.text, 0, events);
        EXPECT_EQ(keys_of(events), (std::vector<Typed>{{0, '7'}})) << c.text;
    }
}

TEST(OddKeyScript, AByteOrderMarkBeforeTheFirstLineIsNoCommand) {
    std::vector<pc::ScriptEvent> events;
    // Three commands give two events, because a wait only moves the time of what follows it, here
    // to 5.
    pc::parse_key_script("\xEF\xBB\xBFkey Enter\nwait 5\nkey 7\n", 0, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 13);
    EXPECT_EQ(events[1].code, '7');
    EXPECT_EQ(events[1].at_ms, 5u);
}

// The message names the whole bad word, its control bytes spelled out, on one line.
TEST(OddKeyScript, ControlBytesInABadLineAreSpelledOutInItsMessage) {
    struct Case {
        std::string text;
        std::string says;
    };
    // The s suffix keeps the full length of each text. Without it the string would end at the zero
    // byte after Enter, and the parser would see a valid key name.
    const Case cases[] = {
        {"key Enter\0x\n"s, "unknown key name 'Enter\\x00x'"},
        {"key Tab\x1B[A\n"s, "unknown key name 'Tab\\x1B[A'"},
        {"byte 1\x7F\n"s, "not '1\\x7F'"},
        {"k\xC3\xA9y 7\n"s, "unknown command 'k\\xC3\\xA9y'"},
    };
    for (const Case& c : cases) {
        std::vector<pc::ScriptEvent> events;
        try {
            pc::parse_key_script(c.text, 0, events);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const pc::ScriptError& error) {
            EXPECT_EQ(error.line, 1);
            EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
            // Bytes above 127 fail this range whether char is signed or not, so the é must be
            // spelled out as two escapes too.
            for (char ch : error.what) {
                EXPECT_TRUE(ch >= 32 && ch < 127) << error.what;
            }
        }
    }
}

// A folder is no script: the run ends before anything is drawn with status 2, as for a
// script that cannot be read, not with 3 as if an empty script had run out.
TEST(OddKeyScript, AFolderNamedAsTheScriptEndsTheRunWithStatusTwo) {
    pc::testing::TempFolder folder("dorvalen-key-script");
    pc::Settings settings;
    settings.video = pc::Settings::Video::Headless;
    // Together with the headless screen this keeps the test independent of a display and of real
    // time.
    settings.real_clock = false;
    settings.drive_c = folder.path() / "drive";
    settings.login = "player";
    settings.input_script = folder.path();
    try {
        pc::boot(settings);
        // Reached only if boot() accepted the folder; the machine is then shut down before the
        // failure is recorded, so later tests do not start with it running.
        pc::shutdown();
        ADD_FAILURE() << "a folder was taken for a script";
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.status, 2);
        EXPECT_NE(end.message.find(folder.path().string()), std::string::npos) << end.message;
        EXPECT_NE(end.message.find("folder"), std::string::npos) << end.message;
    }
}

// Only a regular file of reasonable size is a script: a pipe that nobody writes to, a device
// that never ends, a socket or a file far too large end the run before anything is drawn, with
// one line naming the script and what it is, and status 2.
TEST(OddKeyScript, NoRegularFileOrOneTooLargeEndsTheRunWithStatusTwo) {
    testing::TempFolder folder("dorvalen-audit-script");
    const std::filesystem::path fifo = folder.path() / "fifo";
    // Nobody opens the other end, so a plain blocking open for reading would hang here: the kind
    // of file has to be found out before it is opened that way.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path socket_file = folder.path() / "socket";
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_file.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::filesystem::path huge = folder.path() / "huge.keys";
    std::ofstream(huge) << "key 7\n";
    // Grows the file to one byte over the limit without writing all of it. Its first line is a
    // valid command, so the size alone is the reason to refuse it.
    std::filesystem::resize_file(huge, kMaxScriptBytes + 1);
    const std::filesystem::path long_line = folder.path() / "long.keys";
    std::ofstream(long_line) << "key 7\n"
                             << "text " << std::string(kMaxLineBytes, 'a') << "\n";
    struct Case {
        std::filesystem::path script;
        std::string says;
    };
    const Case cases[] = {
        {fifo, "is a pipe, not a file"},
        {"/dev/zero", "is a device, not a file"},
        {"/dev/urandom", "is a device, not a file"},
        {socket_file, "is a socket, not a file"},
        {huge, "larger than 16 MiB"},
        {long_line, ":2: the line is longer than 4096 bytes"},
        {folder.path() / "missing", "cannot be read"},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.video = Settings::Video::Headless;
        settings.real_clock = false;
        settings.drive_c = folder.path() / "drive";
        settings.login = "player";
        settings.input_script = c.script;
        try {
            boot(settings);
            shutdown();
            ADD_FAILURE() << c.script << " was taken for a script";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 2) << c.script;
            // A message without any line break is what keeps the report to one line.
            EXPECT_EQ(end.message.find('\n'), std::string::npos) << end.message;
            EXPECT_NE(end.message.find(c.script.string()), std::string::npos) << end.message;
            EXPECT_NE(end.message.find(c.says), std::string::npos) << end.message;
        }
    }
    ::close(sock);
}

// A line of the longest length is read; the script plays a line at a time, in order, and
// scripts added later follow it.
TEST(OddKeyScript, TheLongestLineIsReadAndLinesPlayInOrder) {
    // The command word and its space take 5 bytes, so 4096 - 5 = 4091 letters fill the line
    // exactly to the limit.
    const std::string longest = "text " + std::string(kMaxLineBytes - 5, 'z');
    KeyScript script;
    script.add("key 1\nwait 10\n" + longest + "\nshot s\n", 0);
    // Starts at 50, after the first script's last event at 10, so the times never run backwards.
    script.add("key 2\n", 50);
    std::string typed;
    std::vector<std::uint64_t> times;
    // next() only looks at the front event and pop() removes it, so `e` is used in the body before
    // the loop step pops it. A null pointer means that nothing is left.
    for (const ScriptEvent* e = script.next(); e; script.pop(), e = script.next()) {
        typed += e->kind == ScriptEvent::Kind::Shot ? '#' : static_cast<char>(e->code);
        times.push_back(e->at_ms);
    }
    EXPECT_EQ(typed, "1" + std::string(kMaxLineBytes - 5, 'z') + "#2");
    EXPECT_EQ(times.front(), 0u);
    EXPECT_EQ(times[1], 10u);
    EXPECT_EQ(times.back(), 50u);
    // The second script has no wait, so it ends at its own start time.
    EXPECT_EQ(script.end_ms(), 50u);
    // `key 3` is valid and comes before the bad line, so this shows that a failed add() leaves
    // none of its events behind.
    EXPECT_THROW(script.add("key 3\nkey Nonsense\n", 60), ScriptError);
    EXPECT_EQ(script.next(), nullptr);  // a script that failed adds nothing
}

}  // namespace
}  // namespace pc
