// In-process test rig: a headless PC on the virtual clock with its own drive folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc::testing {

// Host folder of the built install package (SUPPORT/ with the driver and the fonts).
std::filesystem::path support_dir();

class HeadlessPc {
  public:
    struct Options {
        // Copy EGAVGA.BGI and TRIP.CHR into c:\WINDOWS\Dorvalen and open graphics from there.
        bool installed = true;
        // The environment the programs see (dos_environ); unset keeps the host's.
        std::optional<std::vector<std::string>> environment;
        // Host folder current at start; the drive's root when empty.
        std::filesystem::path start_dir;
        // Folder for snapshots of `shot` lines and exit.png; none when empty.
        std::filesystem::path shots_dir;
    };
    // `script` is key-script text; its times start at 0.
    explicit HeadlessPc(std::string_view script = {});
    HeadlessPc(std::string_view script, Options options);
    ~HeadlessPc();

    // More key-script lines; their times start at the later of the script's end and now.
    void type(std::string_view script);
    // Runs `body`; the exit status when the program ended inside it, nothing when it returned.
    std::optional<int> run(const std::function<void()>& body);

    Machine& pc();
    std::uint8_t pixel(int x, int y);
    std::uint64_t now_ms();
    const std::vector<SoundEvent>& sounds();
    const std::filesystem::path& drive() const { return drive_; }
    // A scratch folder of this rig, beside the drive (removed with the rig).
    const std::filesystem::path& scratch() const { return scratch_; }
    // Host path of a file on the drive, e.g. "WINDOWS/Dorvalen/DATA.DAT" (matched as spelled).
    std::filesystem::path host(std::string_view relative) const { return drive_ / relative; }
    // Last ProgramEnd message seen by run().
    const std::string& end_message() const { return end_message_; }

  private:
    std::filesystem::path scratch_;
    std::filesystem::path drive_;
    std::string end_message_;
};

// Pixels of `fb` equal to `colour` inside the rectangle (corners included).
int count_colour(const Framebuffer& fb, int left, int top, int right, int bottom, int colour);

}  // namespace pc::testing
