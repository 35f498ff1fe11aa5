#include "recorded_drive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "backends/input/key_script.h"
#include "disk/dos_path.h"
#include "text.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

[[noreturn]] void cannot(std::string_view what, const fs::path& where, const std::error_code& ec) {
    throw std::runtime_error(join({what, " ", where.native(), ": ", ec.message()}));
}

}  // namespace

fs::path records_beside(const fs::path& recording) {
    // One word of the drive line: blanks, comment marks and control bytes become '_'.
    std::string stem = recording.stem().native();
    for (char& c : stem) {
        if (c == ' ' || c == '\t' || c == '#' || static_cast<unsigned char>(c) < 32) c = '_';
    }
    return recording.parent_path() / join({stem, "-records.dat"});
}

std::string note_drive(const Installation& installation, bool was_installed,
                       const fs::path& recording) {
    std::string line = was_installed ? "installed" : "new";
    if (auto records = installation.records()) {
        const fs::path copy = records_beside(recording);
        std::error_code ec;
        fs::copy_file(*records, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) cannot("the record file cannot be copied beside the recording, to", copy, ec);
        line += join({" ", copy.filename().native()});
    }
    return line;
}

ReplayDrive::ReplayDrive(const fs::path& recording, const fs::path& package,
                         const fs::path& player_drive, const std::string& login)
    : login_(login) {
    const std::optional<pc::RecordedDrive> recorded =
        pc::recorded_drive(pc::read_key_script_file(recording));
    std::optional<fs::path> records;
    if (recorded && !recorded->records.empty()) {
        records = recording.parent_path() / recorded->records;
        std::error_code ec;
        if (!fs::is_regular_file(*records, ec)) {
            throw std::runtime_error(
                join({"the recording ", recording.native(), " starts from the records in ",
                      records->native(), ", which is missing"}));
        }
    } else if (!recorded) {
        // A script written by hand plays on the player's records, as it always did, but on a
        // copy: the player's drive is only looked at, and only when it is one already.
        std::error_code ec;
        if (fs::is_directory(player_drive, ec) && !fs::is_empty(player_drive, ec)) {
            pc::DosDrive drive(player_drive, player_drive, login);
            Installation player(drive, package);
            records = player.records();
        }
    }

    std::string scratch = (fs::temp_directory_path() / "dorvalen-replay-XXXXXX").native();
    if (!mkdtemp(scratch.data())) {
        throw std::runtime_error(
            join({"no scratch folder for the replay's drive C: in ",
                  fs::temp_directory_path().native(), ": ", std::strerror(errno)}));
    }
    scratch_ = scratch;
    root_ = scratch_ / "drive_c";
    try {
        pc::DosDrive drive(root_, scratch_, login_);
        // The folders setup makes, then its files from the package, as an update brings them.
        std::error_code ec;
        fs::create_directories(root_ / "WINDOWS" / "Dorvalen", ec);
        if (!ec) fs::create_directories(root_ / "Program Files" / "Dorvalen", ec);
        if (ec) cannot("the replay's drive C: cannot be made in", root_, ec);
        Installation installation(drive, package);
        SyncReport report = installation.bring_up_to_date();
        if (!report.error.empty()) throw std::runtime_error(report.error);
        if (records) {
            fs::copy_file(*records, root_ / "WINDOWS" / "Dorvalen" / "data.dat", ec);
            if (ec) cannot("the records cannot be copied from", *records, ec);
        }
    } catch (...) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
        throw;
    }
}

ReplayDrive::~ReplayDrive() {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

fs::path ReplayDrive::game() const { return root_ / "Program Files" / "Dorvalen" / "GAME.EXE"; }

bool ReplayDrive::keep_records(const fs::path& folder, fs::path& kept, std::string& error) const {
    pc::DosDrive drive(root_, scratch_, login_);
    Installation installation(drive, {});
    error.clear();
    auto records = installation.records();
    if (!records) return false;
    kept = folder / "DATA.DAT";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) fs::copy_file(*records, kept, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error =
            join({"the replay's records cannot be kept in ", kept.native(), ": ", ec.message()});
        return false;
    }
    return true;
}

}  // namespace launcher
