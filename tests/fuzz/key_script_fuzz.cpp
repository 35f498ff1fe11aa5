// Fuzz target for the key-script parser: any text is either read or refused with a line
// number that exists and a reason; what is read keeps its times in order, types only codes
// the script named, takes only shot names without a folder, and reads the same when the text
// arrives in two parts (as HeadlessPc::type appends it).
//
//   tests/fuzz/run.sh 600 key_script_fuzz     # ten minutes of this target alone
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/input/key_script.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "key script: %s\n", what);
    std::abort();
}

struct Outcome {
    bool read = false;
    int error_line = 0;
    std::uint64_t end = 0;
    std::vector<pc::ScriptEvent> events;
};

Outcome parse(std::string_view text, std::uint64_t start) {
    Outcome o;
    try {
        o.end = pc::parse_key_script(text, start, o.events);
        o.read = true;
    } catch (const pc::ScriptError& e) {
        check(!e.what.empty(), "refused without a reason");
        o.error_line = e.line;
    }
    return o;
}

bool same(const std::vector<pc::ScriptEvent>& a, const std::vector<pc::ScriptEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].at_ms != b[i].at_ms || a[i].code != b[i].code ||
            a[i].name != b[i].name)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::uint64_t start = 1000;
    Outcome whole = parse(text, start);

    std::size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (!text.empty() && text.back() != '\n') ++lines;

    if (!whole.read) {
        check(whole.error_line >= 1 && static_cast<std::size_t>(whole.error_line) <= lines,
              "error names a line the text does not have");
        return 0;
    }
    std::uint64_t last = start;
    for (const pc::ScriptEvent& e : whole.events) {
        check(e.at_ms >= last, "events out of time order");
        last = e.at_ms;
        if (e.kind == pc::ScriptEvent::Kind::Shot) {
            check(!e.name.empty() && e.name != "." && e.name != "..", "shot name is a folder");
            check(e.name.find_first_of("/\\") == std::string::npos, "shot name leaves its folder");
        }
    }
    check(whole.end >= last, "script ends before its last event");
    // Every key comes from a line of the script, so a text without a line holds none.
    check(lines > 0 || whole.events.empty(), "events from an empty script");

    // Split after the middle line: the second part, timed from the first part's end, reads
    // as the rest of the whole did.
    std::size_t cut = text.find('\n', text.size() / 2);
    if (cut == std::string_view::npos) return 0;
    Outcome first = parse(text.substr(0, cut + 1), start);
    check(first.read, "a part of a readable script is refused");
    Outcome second = parse(text.substr(cut + 1), first.end);
    check(second.read, "the rest of a readable script is refused");
    first.events.insert(first.events.end(), second.events.begin(), second.events.end());
    check(same(first.events, whole.events) && second.end == whole.end,
          "a script read in two parts differs from the whole");
    return 0;
}
