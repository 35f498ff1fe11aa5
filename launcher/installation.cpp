#include "installation.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace launcher {
namespace {

constexpr const char* kSupportFiles[] = {"GAME.EXE", "END.EXE",  "EGAVGA.bgi",
                                         "BOLD.chr", "SANS.chr", "TRIP.chr"};
constexpr const char* kInstallDir = "c:\\WINDOWS/Dorvalen";
constexpr const char* kProgramDir = "c:\\PROGRA~1/Dorvalen";
constexpr const char* kDocuments = "c:\\Docume~1";

bool is_package(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_regular_file(dir / "setup", ec)) return false;
    for (const char* name : kSupportFiles) {
        if (!fs::is_regular_file(dir / "SUPPORT" / name, ec)) return false;
    }
    return true;
}

// True when both files hold the same bytes. The content decides, never the file times: a
// rebuilt package with an old date, or a copy touched since, is judged by what it holds.
bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    auto size_a = fs::file_size(a, ec);
    if (ec) return false;
    auto size_b = fs::file_size(b, ec);
    if (ec || size_a != size_b) return false;
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    if (!in_a || !in_b) return false;
    char buf_a[16384];
    char buf_b[16384];
    while (in_a && in_b) {
        in_a.read(buf_a, sizeof buf_a);
        in_b.read(buf_b, sizeof buf_b);
        if (in_a.gcount() != in_b.gcount()) return false;
        if (!std::equal(buf_a, buf_a + in_a.gcount(), buf_b)) return false;
    }
    return in_a.eof() && in_b.eof();
}

// Writes `source` over `target` through a file beside it, so that an interrupted update leaves
// the old file or the new one, never half of one.
void replace_file(const fs::path& source, const fs::path& target) {
    fs::path temp = target;
    temp += ".dorvalen-new";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::permissions(temp, fs::status(source).permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp);
        throw fs::filesystem_error("cannot replace the file", target, ec);
    }
}

}  // namespace

std::optional<fs::path> find_package(const fs::path& launcher_dir, const fs::path& relative,
                                     std::string& looked) {
    looked.clear();
    for (const fs::path& dir : {launcher_dir / relative, launcher_dir / "dist"}) {
        fs::path normal = dir.lexically_normal();
        if (is_package(normal)) return normal;
        if (!looked.empty()) looked += " and ";
        looked += normal.string();
    }
    return std::nullopt;
}

Installation::Installation(const pc::DosDrive& drive, fs::path package)
    : drive_(drive), package_(std::move(package)) {}

std::optional<fs::path> Installation::existing(const std::string& dos_path) const {
    auto host = drive_.resolve(dos_path);
    std::error_code ec;
    if (!host || !fs::exists(*host, ec)) return std::nullopt;
    return host;
}

bool Installation::installed() const {
    return existing(std::string(kInstallDir) + "/EGAVGA.BGI").has_value();
}

std::optional<fs::path> Installation::game() const {
    return existing(std::string(kProgramDir) + "/GAME.EXE");
}

std::optional<fs::path> Installation::uninstaller() const {
    return existing(std::string(kProgramDir) + "/END.EXE");
}

std::optional<fs::path> Installation::records() const {
    return existing(std::string(kInstallDir) + "/DATA.DAT");
}

std::vector<Installation::Row> Installation::rows() const {
    std::vector<Row> rows = {
        {kProgramDir, "GAME.EXE", "GAME.EXE"},     {kProgramDir, "END.EXE", "END.EXE"},
        {kInstallDir, "EGAVGA.BGI", "EGAVGA.bgi"}, {kInstallDir, "BOLD.CHR", "BOLD.chr"},
        {kInstallDir, "SANS.CHR", "SANS.chr"},     {kInstallDir, "TRIP.CHR", "TRIP.chr"},
    };
    // Setup's start-menu copies, in whichever user's folder it made them; none is made anew,
    // since which user's folder setup chose is its own business.
    std::error_code ec;
    if (auto documents = existing(kDocuments); documents && fs::is_directory(*documents, ec)) {
        for (const fs::directory_entry& user : fs::directory_iterator(*documents, ec)) {
            std::string name = user.path().filename().string();
            if (name.find('\\') != std::string::npos) continue;
            std::string folder =
                std::string(kDocuments) + "/" + name + "/Startm~1/Programs/dorvalen";
            if (auto host = existing(folder); host && fs::is_directory(*host, ec)) {
                rows.push_back({folder, "GAME.EXE", "GAME.EXE"});
                rows.push_back({folder, "UNINSTAL.EXE", "END.EXE"});
            }
        }
    }
    return rows;
}

SyncReport Installation::bring_up_to_date() const {
    SyncReport report;
    for (const Row& row : rows()) {
        const std::string dos_path = row.folder + "/" + row.name;
        try {
            auto folder = drive_.resolve(row.folder);
            if (!folder) throw std::runtime_error("the folder above it is missing");
            fs::create_directory(*folder);
            auto target = drive_.resolve(dos_path);
            if (!target) throw std::runtime_error("it is outside drive C:");
            const fs::path source = package_ / "SUPPORT" / row.source;
            std::error_code ec;
            if (!fs::exists(*target, ec)) {
                report.incomplete = true;
            } else if (same_content(source, *target)) {
                continue;
            }
            replace_file(source, *target);
            report.replaced.push_back(dos_path);
        } catch (const fs::filesystem_error& error) {
            report.error = dos_path + " cannot be written: " + error.code().message();
            return report;
        } catch (const std::exception& error) {
            report.error = dos_path + " cannot be written: " + error.what();
            return report;
        }
    }
    return report;
}

}  // namespace launcher
