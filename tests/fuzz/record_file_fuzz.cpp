// Fuzz target for the record file as the winner list reads it: `winlist` on a headless PC
// over a DATA.DAT of any bytes. Whatever the file holds, the list asks for exactly one key at
// each full page and one at the end (so it counted and listed the same whole records), then
// hands over to the move loop; it leaves the file as it was and no stream open.
//
// The first input byte picks the page prompt (1 to 7) that is answered with E, or none (0, or
// a prompt past the last); the rest is the file.
//
//   tests/fuzz/run.sh 600 record_file_fuzz
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "game.h"
#include "rig/testing.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "winner list: %s\n", what);
    std::abort();
}

// One PC for many inputs, so that each costs no more than the list itself; renewed now and
// then because every input adds to its key script.
pc::testing::HeadlessPc& headless_pc() {
    static std::unique_ptr<pc::testing::HeadlessPc> pc;
    static int runs = 0;
    if (!pc || ++runs % 5000 == 0) {
        pc.reset();
        pc = std::make_unique<pc::testing::HeadlessPc>();
    }
    return *pc;
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int e_at = data[0] % 8;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    pc::testing::HeadlessPc& pc = headless_pc();
    const std::filesystem::path file = pc.host("WINDOWS/Dorvalen/DATA.DAT");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const std::size_t prompts = bytes.size() / SIZE / 10;
    std::string script = "key";
    for (std::size_t p = 1; p <= prompts; ++p) {
        if (static_cast<int>(p) == e_at) {
            script += " E";
            break;
        }
        script += " Enter";
    }
    script += " x\n";
    pc.pc().keys().clear();
    pc.type(script);

    bool over = false;
    std::optional<int> end = pc.run([&] {
        try {
            winlist();
        } catch (const StartOver&) {
            over = true;
        }
    });
    check(!end, "the list asked for more keys than its pages need");
    check(over, "the list did not hand over to the move loop");
    check(pc.pc().keys().empty(), "the list left keys unread: fewer pages than records");
    check(fs == nullptr, "the record file was left open");
    check(slurp(file) == bytes, "listing changed the file");
    return 0;
}
