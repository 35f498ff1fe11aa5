/*
 * Sets up a headless machine on a scratch drive and tears it down again. The constructor fills the
 * drive, boots on the virtual clock and, for an installed rig, then opens graphics; the destructor
 * shuts the machine down before it deletes the folders. The accessors for screen, clock and sounds
 * read through machine(), not through a member of the rig.
 */
#include "rig/testing.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "backends/headless/headless_backend.h"
#include "screen/graph.h"

namespace pc::testing {

std::filesystem::path support_dir() { return DORVALEN_SUPPORT_DIR; }

namespace {

std::filesystem::path make_scratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dorvalen-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

}  // namespace

HeadlessPc::HeadlessPc(std::string_view script) : HeadlessPc(script, Options{}) {}

// scratch_ is declared before drive_, so it is ready when drive_ is built from it.
HeadlessPc::HeadlessPc(std::string_view script, Options options)
    : scratch_(make_scratch()), drive_(scratch_ / "drive_c") {
    if (options.installed) {
        DosDrive(drive_, drive_, "player");  // a new drive first, with its standard folders
        std::filesystem::path dir = drive_ / "WINDOWS" / "Dorvalen";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(support_dir() / "EGAVGA.bgi", dir / "EGAVGA.BGI");
        std::filesystem::copy_file(support_dir() / "TRIP.chr", dir / "TRIP.CHR");
    }
    Settings s;
    s.video = Settings::Video::Headless;
    s.real_clock = false;
    s.drive_c = drive_;
    s.script_text = std::string(script);
    if (!options.shots_dir.empty()) s.shots_dir = options.shots_dir;
    s.title = "test";
    s.login = "player";
    s.start_dir = options.start_dir.empty() ? drive_ : options.start_dir;
    s.environment = options.environment;
    boot(std::move(s));
    // Comes after boot() and opens from the folder filled above: the DOS path names the same place
    // as dir.
    if (options.installed) {
        int driver = 0;
        int mode = 0;
        initgraph(&driver, &mode, "c:\\WINDOWS/Dorvalen/");
    }
}

HeadlessPc::~HeadlessPc() {
    shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
}

void HeadlessPc::type(std::string_view script) {
    // Casting to a reference throws std::bad_cast if the backend is of another type.
    dynamic_cast<HeadlessBackend&>(machine().backend()).append_script(script);
}

std::optional<int> HeadlessPc::run(const std::function<void()>& body) {
    // Only ProgramEnd is caught; other exceptions reach the test. A body that returns leaves the
    // message of an earlier run in place.
    try {
        body();
    } catch (const ProgramEnd& end) {
        end_message_ = end.message;
        return end.status;
    }
    return std::nullopt;
}

Machine& HeadlessPc::pc() { return machine(); }
std::uint8_t HeadlessPc::pixel(int x, int y) { return machine().fb().at(x, y); }
std::uint64_t HeadlessPc::now_ms() { return machine().now_ms(); }
const std::vector<SoundEvent>& HeadlessPc::sounds() { return machine().sound_events(); }

// Both edges count, so (0, 0) to (1, 1) looks at four pixels; right < left or bottom < top gives
// 0.
int count_colour(const Framebuffer& fb, int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) n += fb.at(x, y) == colour ? 1 : 0;
    }
    return n;
}

}  // namespace pc::testing
