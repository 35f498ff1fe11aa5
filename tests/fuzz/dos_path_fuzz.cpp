// Fuzz target for the drive C: path resolver: whatever a program passes as a DOS path, the
// host path it reaches lies inside the drive folder or the start folder, and a change of
// directory never leaves them.
//
//   tests/fuzz/run.sh 600 dos_path_fuzz     # ten minutes of this target alone
//
// The input is split at its first newline: the part before is given to change_dir, the part
// after to resolve.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "disk/dos_path.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
    fs::path scratch;
    fs::path drive;
    fs::path start;
    ~Scene() {
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
    }
};

// A drive with the installed folders, names in several cases, short-name clashes and links
// that lead out; beside it a start folder and a folder that must stay out of reach.
const Scene& scene() {
    static Scene s;
    if (!s.scratch.empty()) return s;
    std::string pattern = (fs::temp_directory_path() / "dorvalen-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    s.scratch = fs::canonical(pattern);
    s.drive = s.scratch / "drive_c";
    s.start = s.scratch / "dist";
    pc::DosDrive(s.drive, s.scratch, "ann");
    fs::create_directories(s.drive / "WINDOWS/Dorvalen");
    fs::create_directories(s.drive / "Program Files (x86)");
    fs::create_directories(s.drive / "case/ABC");
    fs::create_directories(s.start / "SUPPORT");
    fs::create_directories(s.scratch / "secret");
    std::ofstream(s.drive / "WINDOWS/Dorvalen/data.dat") << "r";
    std::ofstream(s.drive / "case/abc") << "f";
    std::ofstream(s.start / "SUPPORT/EGAVGA.bgi") << "d";
    fs::create_directory_symlink(s.scratch / "secret", s.drive / "out");
    fs::create_directory_symlink(s.scratch / "secret", s.start / "SUPPORT/out");
    fs::create_directory_symlink(s.drive / "WINDOWS", s.drive / "win");
    fs::create_symlink(s.scratch / "none", s.drive / "dangling");
    return s;
}

bool within(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

// Inside one of the two folders, lexically and after following every link that exists.
bool allowed(const fs::path& host) {
    const Scene& s = scene();
    fs::path normal = host.lexically_normal();
    if (!within(normal, s.drive) && !within(normal, s.start)) return false;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(host, ec);
    if (ec) return true;  // nothing there to follow
    return within(real, s.drive) || within(real, s.start);
}

void check(bool ok, const char* what, std::string_view input) {
    if (ok) return;
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scene& s = scene();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t newline = input.find('\n');
    std::string_view cd = newline == std::string_view::npos ? "" : input.substr(0, newline);
    std::string_view path = newline == std::string_view::npos ? input : input.substr(newline + 1);

    pc::DosDrive drive(s.drive, s.start, "ann");
    if (!cd.empty()) {
        fs::path before = drive.current();
        bool changed = drive.change_dir(cd);
        check(changed || drive.current() == before, "failed change moved", cd);
        check(allowed(drive.current()), "current directory outside", cd);
        check(fs::is_directory(drive.current()), "current directory is no folder", cd);
    }
    if (auto host = drive.resolve(path)) {
        check(allowed(*host), "resolved outside", path);
        check(fs::exists(host->parent_path()) || *host == s.drive || *host == s.start,
              "resolved into a missing folder", path);
    }
    return 0;
}
