// File streams, directories and the environment of the PC, on the host folder of drive C:.
#include "screen/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pc/disk_faults.h"
#include "pc/machine.h"

extern char** environ;

namespace fs = std::filesystem;

struct DosFile {
    std::FILE* stream = nullptr;
    fs::path host;
    bool writing = false;
    // A program file made on the drive must be runnable on the host once it is complete.
    bool grant_run = false;
    // A write was refused by the test hook's full disk: flush and close report the loss.
    bool refused = false;
};

namespace pc {

struct OpenFiles {
    std::vector<std::unique_ptr<DosFile>> streams;
    std::vector<std::string> environment;
    std::vector<char*> environment_list;
    std::string host_path;
    // Bytes the disk still takes, and opens it still allows (disk_faults.h); none: no limit.
    std::optional<long long> write_budget;
    std::optional<int> open_budget;

    OpenFiles() = default;
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;
    ~OpenFiles() { close_all_files(*this); }
};

namespace {

bool names_program(const fs::path& host) {
    std::string name = host.filename().string();
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return tail == ".EXE";
}

// chmod u+x,g+x,o+x as the umask allows, the way a host tool marks a program it made.
void grant_run_permission(const fs::path& host) {
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(host.c_str(), (info.st_mode & 07777) | (0111 & ~mask));
}

int close_stream(DosFile& file) {
    int status = 0;
    // A write that failed earlier lost data even when the final flush succeeds.
    if (file.writing && (std::ferror(file.stream) || file.refused)) status = -1;
    if (std::fclose(file.stream) != 0) status = -1;
    file.stream = nullptr;
    if (file.grant_run) grant_run_permission(file.host);
    return status;
}

OpenFiles& open_files() { return machine().files(); }

// Where `file` stands among the open streams; the end for a closed, foreign or null handle.
auto find_stream(DosFile* file) {
    auto& streams = open_files().streams;
    return std::find_if(streams.begin(), streams.end(),
                        [&](const auto& s) { return s.get() == file; });
}

// The stream behind `file` when it is open; a closed or foreign handle is refused rather
// than followed.
DosFile* open_stream(DosFile* file) {
    return find_stream(file) == open_files().streams.end() ? nullptr : file;
}

// How many of `wanted` bytes the disk takes now; marks `file` when it takes fewer.
std::size_t take_from_budget(DosFile& file, std::size_t wanted) {
    std::optional<long long>& budget = open_files().write_budget;
    if (!budget) return wanted;
    const auto left = static_cast<unsigned long long>(std::max(*budget, 0LL));
    const std::size_t taken = left < wanted ? static_cast<std::size_t>(left) : wanted;
    *budget -= static_cast<long long>(taken);
    if (taken < wanted) file.refused = true;
    return taken;
}

}  // namespace

void testing::set_write_failure_after(std::optional<long long> bytes) {
    open_files().write_budget = bytes;
}

void testing::set_open_failure_after(std::optional<int> opens) { open_files().open_budget = opens; }

OpenFilesPtr make_open_files() { return OpenFilesPtr(std::make_unique<OpenFiles>().release()); }

void OpenFilesDeleter::operator()(OpenFiles* files) const {
    std::unique_ptr<OpenFiles> owned(files);
}

void close_all_files(OpenFiles& files) {
    for (auto& file : files.streams) close_stream(*file);
    files.streams.clear();
}

}  // namespace pc

DosFile* dos_fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    std::string_view m = mode;
    int flags = 0;
    if (m == "rb") {
        flags = O_RDONLY;
    } else if (m == "wb") {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (m == "ab") {
        flags = O_WRONLY | O_CREAT | O_APPEND;
    } else {
        return nullptr;
    }
    if (std::optional<int>& budget = pc::open_files().open_budget) {
        if (*budget <= 0) return nullptr;
        --*budget;
    }
    pc::DosDrive& drive = pc::machine().drive();
    auto host = drive.resolve(path);
    if (!host) return nullptr;

    // Non-blocking only for the open itself, so that a pipe on the drive cannot hang the PC.
    int fd = ::open(host->c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<DosFile>();
    file->stream = stream;
    file->host = *host;
    file->writing = m != "rb";
    file->grant_run = file->writing && drive.holds(*host) && pc::names_program(*host);
    DosFile* handle = file.get();
    pc::open_files().streams.push_back(std::move(file));
    return handle;
}

std::size_t dos_fread(void* buffer, std::size_t size, std::size_t count, DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr || buffer == nullptr || size == 0) return 0;
    count = std::min(count, SIZE_MAX / size);
    return std::fread(buffer, size, count, file->stream);
}

std::size_t dos_fwrite(const void* buffer, std::size_t size, std::size_t count, DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr || buffer == nullptr || size == 0) return 0;
    count = std::min(count, SIZE_MAX / size);
    std::size_t bytes = pc::take_from_budget(*file, size * count);
    if (bytes < size * count) {
        // A full disk keeps the part that fitted, as a real one does.
        std::fwrite(buffer, 1, bytes, file->stream);
        return bytes / size;
    }
    return std::fwrite(buffer, size, count, file->stream);
}

int dos_fgetc(DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr) return -1;
    int c = std::fgetc(file->stream);
    return c == EOF ? -1 : c;
}

int dos_fputc(int byte, DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr || pc::take_from_budget(*file, 1) == 0) return -1;
    int c = std::fputc(static_cast<unsigned char>(byte), file->stream);
    return c == EOF ? -1 : c;
}

int dos_feof(DosFile* file) {
    file = pc::open_stream(file);
    // No stream has nothing more to read: a loop "until the end" over a failed open ends.
    if (file == nullptr) return 1;
    return std::feof(file->stream) ? 1 : 0;
}

int dos_fflush(DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr) return -1;
    if (!file->writing) return 0;
    if (std::fflush(file->stream) != 0 || file->refused) return -1;
    return ::fsync(::fileno(file->stream)) == 0 ? 0 : -1;
}

int dos_fclose(DosFile* file) {
    auto& streams = pc::open_files().streams;
    auto found = pc::find_stream(file);
    if (found == streams.end()) return -1;
    std::unique_ptr<DosFile> owned = std::move(*found);
    streams.erase(found);
    return pc::close_stream(*owned);
}

int dos_ftruncate(DosFile* file, long length) {
    file = pc::open_stream(file);
    if (file == nullptr || length < 0 || !file->writing) return -1;
    if (std::fflush(file->stream) != 0) return -1;
    return ::ftruncate(::fileno(file->stream), static_cast<off_t>(length)) == 0 ? 0 : -1;
}

long dos_filelength(DosFile* file) {
    file = pc::open_stream(file);
    if (file == nullptr) return -1;
    if (file->writing && std::fflush(file->stream) != 0) return -1;
    struct stat info {};
    if (::fstat(::fileno(file->stream), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

int dos_mkdir(const char* path) {
    if (path == nullptr) return -1;
    auto host = pc::machine().drive().resolve(path);
    if (!host) return -1;
    std::error_code ec;
    if (fs::symlink_status(*host, ec).type() != fs::file_type::not_found) return -1;
    return ::mkdir(host->c_str(), 0777) == 0 ? 0 : -1;
}

int dos_remove(const char* path) {
    if (path == nullptr) return -1;
    auto host = pc::machine().drive().resolve(path);
    if (!host) return -1;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(*host, ec);
    if (ec || fs::is_directory(status)) return -1;
    return ::unlink(host->c_str()) == 0 ? 0 : -1;
}

int dos_rmdir(const char* path) {
    if (path == nullptr) return -1;
    pc::DosDrive& drive = pc::machine().drive();
    auto host = drive.resolve(path);
    if (!host) return -1;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(*host, ec))) return -1;
    // The drive itself and the current directory stay, as on DOS.
    fs::path real = fs::canonical(*host, ec);
    if (ec || real == drive.root() || real == drive.current()) return -1;
    return ::rmdir(host->c_str()) == 0 ? 0 : -1;
}

int dos_chdir(const char* path) {
    if (path == nullptr) return -1;
    return pc::machine().drive().change_dir(path) ? 0 : -1;
}

int dos_isdir(const char* path) {
    if (path == nullptr) return 0;
    auto host = pc::machine().drive().resolve(path);
    std::error_code ec;
    return host && fs::is_directory(*host, ec) ? 1 : 0;
}

char** dos_environ() {
    pc::OpenFiles& files = pc::open_files();
    if (files.environment_list.empty()) {
        const auto& chosen = pc::machine().settings().environment;
        if (chosen) {
            files.environment = *chosen;
        } else {
            for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
                files.environment.emplace_back(*entry);
        }
        for (std::string& entry : files.environment) files.environment_list.push_back(entry.data());
        files.environment_list.push_back(nullptr);
    }
    return files.environment_list.data();
}

const char* dos_login_name() { return pc::machine().settings().login.c_str(); }

const char* dos_host_path(const char* path) {
    pc::OpenFiles& files = pc::open_files();
    files.host_path.clear();
    if (path != nullptr) {
        if (auto host = pc::machine().drive().resolve(path)) files.host_path = host->string();
    }
    return files.host_path.c_str();
}
