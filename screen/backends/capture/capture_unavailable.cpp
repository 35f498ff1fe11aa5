// The browser build: no capture file is made here.
#include "backends/capture/capture.h"
#include "backends/capture/capture_output.h"
#include "settings/program_end.h"

namespace pc {

Capture::Capture(const std::filesystem::path& file, int, int)
    : kind_(Kind::Wav), scale_(1), volume_(0) {
    throw ProgramEnd{1, "capture " + file.string() + ": this build makes no captures"};
}

Capture::~Capture() = default;

void Capture::picture(const Framebuffer&, std::uint64_t) {}
void Capture::tone(std::uint64_t, int) {}
void Capture::write(std::uint64_t) {}

}  // namespace pc
