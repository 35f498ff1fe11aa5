// The browser build: no capture file is made here (the page captures in the browser).
#include "backends/capture/capture.h"
#include "settings/program_end.h"

namespace pc {

std::unique_ptr<CaptureSink> make_capture(const std::filesystem::path& file, int, int) {
    throw ProgramEnd{1, "capture " + file.string() + ": this build makes no captures"};
}

}  // namespace pc
