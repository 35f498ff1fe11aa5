#include "installation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "disk/atomic_file.h"
#include "package_check.h"
#include "text.h"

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

// A write of the host that failed, with the host's own reason.
struct WriteError {
    int error;
};

// Writes `source` over `target` whole (pc::AtomicFile): an interrupted or failed update leaves
// the old file or the new one, never half of one and nothing beside it. The target keeps its
// mode, and a program stays runnable.
void replace_file(const fs::path& source, const fs::path& target) {
    struct stat from {};
    struct stat to {};
    int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0 || ::fstat(in, &from) != 0) {
        const int error = errno;
        if (in >= 0) ::close(in);
        throw std::runtime_error(
            join({"the package's ", source.native(), " cannot be read: ", std::strerror(error)}));
    }
    mode_t mode = from.st_mode & 0777;
    if (::stat(target.c_str(), &to) == 0) mode = (to.st_mode & 07777) | (from.st_mode & 0111);
    pc::AtomicFile file;
    bool ok = file.begin(target, mode);
    char chunk[65536];
    while (ok) {
        ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(in);
            throw std::runtime_error(join(
                {"the package's ", source.native(), " cannot be read: ", std::strerror(error)}));
        }
        if (got == 0) break;
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = ::write(file.fd(), chunk + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put == 0) errno = ENOSPC;
            ok = put > 0;
            if (ok) done += put;
        }
    }
    const int error = errno;
    ::close(in);
    errno = error;
    ok = ok && file.commit();
    if (!ok) throw WriteError{errno};
}

// The installed copy of an older launcher's update that a kill left beside its target.
void remove_leftover(const fs::path& target) {
    fs::path old = target;
    old += ".dorvalen-new";
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(old, ec))) fs::remove(old, ec);
}

// The drive folder, locked for one launcher at a time while it brings the game up to date.
// A file system that knows no such lock has no other launcher kept out either: it is passed
// over, as the record file's streams do.
class DriveLock {
  public:
    explicit DriveLock(const fs::path& root)
        : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~DriveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;

    // False when another launcher held it for all of the patience.
    bool take() {
        if (fd_ < 0) return true;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kDriveLockPatienceSeconds);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

  private:
    int fd_;
};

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

bool Installation::whole() const {
    for (const Row& row : rows()) {
        if (row.folder.starts_with(kDocuments)) continue;  // start-menu copies start nothing
        auto host = existing(row.folder + "/" + row.name);
        std::error_code ec;
        if (!host || !fs::is_regular_file(*host, ec)) return false;
    }
    return true;
}

std::string Installation::why_unreachable(const std::string& dos_path) const {
    // The levels after "c:\", one at a time, so that the first that fails is the one named.
    std::string rest = dos_path.substr(3);
    std::string reached = dos_path.substr(0, 3);
    fs::path parent = drive_.root();
    for (std::size_t at = 0; at <= rest.size();) {
        std::size_t end = rest.find_first_of("/\\", at);
        if (end == std::string::npos) end = rest.size();
        const std::string level = rest.substr(at, end - at);
        const bool last = end == rest.size();
        at = end + 1;
        if (level.empty()) continue;
        if (reached.size() > 3) reached += '/';
        reached += level;
        auto host = drive_.resolve(reached);
        if (!host) {
            DIR* dir = ::opendir(parent.c_str());
            if (dir == nullptr) {
                return join({"the folder ", parent.native(), " cannot be read (",
                             std::strerror(errno), ")"});
            }
            ::closedir(dir);
            return join({"a link in ", parent.native(), " leads outside drive C:"});
        }
        std::error_code ec;
        fs::file_status status = fs::status(*host, ec);
        if (!last && status.type() == fs::file_type::not_found) {
            return join({"the folder ", host->native(), " is missing"});
        }
        if (!last && !fs::is_directory(status)) {
            return join({host->native(), " is no folder"});
        }
        parent = *host;
    }
    return {};
}

std::string Installation::unreadable_folder() const {
    // The driver's folder is setup's mark of an installation.
    std::string why = why_unreachable(std::string(kInstallDir) + "/EGAVGA.BGI");
    return why.find("cannot be read") != std::string::npos ? why : std::string();
}

SyncReport Installation::bring_up_to_date() const {
    SyncReport report;
    DriveLock lock(drive_.root());
    if (!lock.take()) {
        report.error =
            join({"another dorvalen has been bringing drive C: at ", drive_.root().native(),
                  " up to date for over ", std::to_string(kDriveLockPatienceSeconds), " s"});
        return report;
    }
    // What differs from the package, found first: a package is checked against its list of
    // hashes only when some file of it is to be copied, and then before any is.
    struct Copy {
        std::string dos_path;
        fs::path source;
        fs::path target;
    };
    std::vector<Copy> copies;
    std::string dos_path;
    try {
        for (const Row& row : rows()) {
            dos_path = row.folder + "/" + row.name;
            auto folder = drive_.resolve(row.folder);
            if (!folder) throw std::runtime_error(why_unreachable(row.folder + "/x"));
            std::error_code ec;
            fs::create_directory(*folder, ec);
            if (ec) throw WriteError{ec.value()};
            auto target = drive_.resolve(dos_path);
            if (!target) throw std::runtime_error(why_unreachable(dos_path));
            remove_leftover(*target);
            const fs::path source = package_ / "SUPPORT" / row.source;
            if (!fs::exists(*target, ec)) {
                report.incomplete = true;
            } else if (same_content(source, *target)) {
                continue;
            }
            copies.push_back({dos_path, source, *target});
        }
        if (copies.empty()) return report;
        if (std::string damage = check_package(package_); !damage.empty()) {
            report.error = damage;
            return report;
        }
        for (const Copy& copy : copies) {
            dos_path = copy.dos_path;
            replace_file(copy.source, copy.target);
            report.replaced.push_back(copy.dos_path);
        }
    } catch (const WriteError& error) {
        report.error = dos_path + " cannot be written: " + std::strerror(error.error);
    } catch (const std::exception& error) {
        report.error = dos_path + " cannot be written: " + error.what();
    }
    return report;
}

}  // namespace launcher
