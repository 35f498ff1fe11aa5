// File streams, directories and the environment of the PC, on the host folder of drive C:.
#include "screen/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_stream.h"
#include "pc/disk_limits.h"
#include "pc/machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace pc {

// Ends a stream and gives its window back, for a later stream to show.
struct EndStream {
    void operator()(HostStream* file) const;
};
using OwnedStream = std::unique_ptr<HostStream, EndStream>;

struct OpenFiles {
    std::vector<OwnedStream> streams;
    std::vector<std::string> environment;
    std::vector<char*> environment_list;
    std::string host_path;
    bool last_open_busy = false;  // the last dos_fopen failed at a lock held by another
    DiskFaults faults;            // disk_limits.h; a machine boots without any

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

// The windows that handles name (disk.h), each kept for the life of the process: the byte calls
// read the window of any handle they are given, open or closed. A window set free waits until
// many others have been, so that a handle used after its close is refused rather than taken
// for a stream opened since.
class StreamWindows {
  public:
    StreamWindow& take() {
        if (free_.size() <= kKeptClosed) return all_.emplace_back();
        StreamWindow& window = *free_.front();
        free_.pop_front();
        return window;
    }
    void give_back(StreamWindow& window) { free_.push_back(&window); }

  private:
    static constexpr std::size_t kKeptClosed = 16;
    std::deque<StreamWindow> all_;  // a deque: a window never moves
    std::deque<StreamWindow*> free_;
};

// Never destroyed: a machine may close its streams as the process ends, after static objects.
StreamWindows& stream_windows() {
    union Kept {
        StreamWindows windows;
        Kept() : windows() {}
        ~Kept() {}
    };
    static Kept kept;
    return kept.windows;
}

// The running machine's files, kept at hand: every byte setup copies and every record the
// winner list counts looks its stream up here.
OpenFiles* g_open_files = nullptr;

OpenFiles& open_files() { return g_open_files ? *g_open_files : machine().files(); }

// Where `file` stands among the open streams; the end for a closed, foreign or null handle.
auto find_stream(DosFile* file) {
    auto& streams = open_files().streams;
    return std::find_if(streams.begin(), streams.end(),
                        [&](const auto& s) { return &s->window == file; });
}

// The stream behind `file` when it is one of `files`; a closed or foreign handle is refused
// rather than followed.
[[gnu::noinline]] HostStream* search_streams(OpenFiles& files, DosFile* file) {
    auto found = std::find_if(files.streams.begin(), files.streams.end(),
                              [&](const auto& s) { return &s->window == file; });
    return found == files.streams.end() ? nullptr : found->get();
}

inline HostStream* open_stream(OpenFiles& files, DosFile* file) {
    // The stream opened last is nearly always the one asked for.
    if (!files.streams.empty() && &files.streams.back()->window == file) {
        return files.streams.back().get();
    }
    return search_streams(files, file);
}

inline HostStream* open_stream(DosFile* file) { return open_stream(open_files(), file); }

// Takes the stream behind `file` out of the open ones; null for a closed or foreign handle.
OwnedStream take_stream(DosFile* file) {
    auto& streams = open_files().streams;
    auto found = find_stream(file);
    if (found == streams.end()) return nullptr;
    OwnedStream owned = std::move(*found);
    streams.erase(found);
    return owned;
}

// How many of `wanted` bytes the disk takes now; marks `file` when it takes fewer.
std::size_t take_from_budget(OpenFiles& files, HostStream& file, std::size_t wanted) {
    std::optional<long long>& budget = files.faults.write_budget;
    if (!budget) return wanted;
    const auto left = static_cast<unsigned long long>(std::max(*budget, 0LL));
    const std::size_t taken = left < wanted ? static_cast<std::size_t>(left) : wanted;
    *budget -= static_cast<long long>(taken);
    if (taken < wanted) file.refused = true;
    return taken;
}

// A writing stream's buffer takes bytes without a call, unless every byte must be counted
// against the room left on a nearly full disk.
void give_room(OpenFiles& files, HostStream& file) {
    if (!file.writing()) return;
    StreamWindow& shown = file.window;
    shown.put_limit = files.faults.write_budget ? shown.bytes : shown.bytes + file.buffer.size();
}

// Puts `bytes` into the stream's buffer, or past it when they would fill it.
bool put_bytes(HostStream& file, const unsigned char* data, std::size_t bytes) {
    if (bytes >= file.buffer.size() - waiting(file)) {
        if (bytes >= file.buffer.size()) return write_direct(file, data, bytes);
        if (!drain(file)) return false;
    }
    std::memcpy(file.window.put_at, data, bytes);
    file.window.put_at += bytes;
    return true;
}

}  // namespace

void EndStream::operator()(HostStream* file) const {
    StreamWindow& window = file->window;
    std::default_delete<HostStream>()(file);
    stream_windows().give_back(window);
}

DiskFaults& disk_faults() { return open_files().faults; }

void limit_disk_room(std::optional<long long> bytes) {
    OpenFiles& files = open_files();
    files.faults.write_budget = bytes;
    for (auto& file : files.streams) give_room(files, *file);
}

void limit_disk_opens(std::optional<int> opens) { disk_faults().open_budget = opens; }

void limit_lock_patience(std::optional<std::chrono::milliseconds> patience) {
    disk_faults().lock_patience = patience;
}

void cut_power_at_disk_change(std::optional<long long> change) {
    disk_faults().kill_at_step = change;
}

// One machine runs at a time (boot() ends the one before), so its files are the ones at hand.
OpenFilesPtr make_open_files(std::chrono::milliseconds lock_patience) {
    OpenFilesPtr files(std::make_unique<OpenFiles>().release());
    files->faults.lock_patience = lock_patience;
    g_open_files = files.get();
    return files;
}

void OpenFilesDeleter::operator()(OpenFiles* files) const {
    // Closing its streams at the end still reaches them through the pointer at hand.
    std::unique_ptr<OpenFiles>(files).reset();
    if (g_open_files == files) g_open_files = nullptr;
}

// A program that ends with files open has them closed, as DOS does; a "wb" stream that was
// never closed is not finished, so it does not take its target's name.
void close_all_files(OpenFiles& files) {
    for (auto& file : files.streams) {
        if (file->mode == HostStream::Mode::Replace) {
            discard_host_stream(*file);
        } else {
            close_host_stream(*file);
        }
    }
    files.streams.clear();
}

}  // namespace pc

DosFile* dos_fopen(const char* path, const char* mode) {
    pc::open_files().last_open_busy = false;
    if (path == nullptr || mode == nullptr) return nullptr;
    std::string_view m = mode;
    pc::HostStream::Mode kind;
    if (m == "rb") {
        kind = pc::HostStream::Mode::Read;
    } else if (m == "wb") {
        kind = pc::HostStream::Mode::Replace;
    } else if (m == "ab") {
        kind = pc::HostStream::Mode::Append;
    } else {
        return nullptr;
    }
    if (std::optional<int>& budget = pc::disk_faults().open_budget) {
        if (*budget <= 0) return nullptr;
        --*budget;
    }
    pc::DosDrive& drive = pc::machine().drive();
    auto host = drive.resolve(path);
    if (!host) return nullptr;
    pc::StreamWindow& window = pc::stream_windows().take();
    pc::OwnedStream file(pc::open_host_stream(window, *host, kind, &pc::disk_faults(),
                                              &pc::open_files().last_open_busy)
                             .release());
    if (!file) {
        pc::stream_windows().give_back(window);
        return nullptr;
    }
    file->grant_run = file->writing() && drive.holds(*host) && pc::names_program(*host);
    pc::OpenFiles& files = pc::open_files();
    pc::give_room(files, *file);
    files.streams.push_back(std::move(file));
    return &window;
}

// Item sizes and counts whose product the host cannot hold read or write as many as it can.
std::size_t clamp_items(std::size_t size, std::size_t& count) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(size, count, &bytes)) {
        count = SIZE_MAX / size;
        bytes = size * count;
    }
    return bytes;
}

namespace {

// Reads of this many bytes or more, with the buffer empty, go straight to the caller.
constexpr std::size_t kDirectRead = 64 * 1024;

}  // namespace

// Reads that the buffer cannot serve at once: refills, the end, large reads, bad handles.
std::size_t dos_streams::read_items(void* buffer, std::size_t size, std::size_t count,
                                    DosFile* handle) {
    pc::HostStream* file = pc::open_stream(handle);
    if (file == nullptr || buffer == nullptr || size == 0 || file->writing()) return 0;
    const std::size_t wanted = clamp_items(size, count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    pc::StreamWindow& shown = file->window;
    while (done < wanted) {
        if (shown.get_at == shown.get_limit) {
            // Large reads go past the buffer, straight from the host.
            if (wanted - done >= kDirectRead) {
                done += pc::read_direct(*file, out + done, wanted - done);
                break;
            }
            if (!pc::refill(*file)) break;
        }
        const std::size_t take = std::min(wanted - done, pc::held(*file));
        std::memcpy(out + done, shown.get_at, take);
        shown.get_at += take;
        done += take;
    }
    return done / size;
}

std::size_t dos_fwrite(const void* buffer, std::size_t size, std::size_t count, DosFile* handle) {
    pc::OpenFiles& files = pc::open_files();
    pc::HostStream* file = pc::open_stream(files, handle);
    if (file == nullptr || buffer == nullptr || size == 0 || !file->writing()) return 0;
    // A full disk keeps the part that fitted, as a real one does.
    const std::size_t bytes = pc::take_from_budget(files, *file, clamp_items(size, count));
    if (!pc::put_bytes(*file, static_cast<const unsigned char*>(buffer), bytes)) return 0;
    return bytes / size;
}

// The byte calls that the buffer cannot serve at once: refills, drains, the end, a nearly full
// disk, bad handles.
int dos_streams::get_byte(DosFile* handle) {
    pc::HostStream* file = pc::open_stream(handle);
    if (file == nullptr || file->writing() || (pc::held(*file) == 0 && !pc::refill(*file))) {
        return -1;
    }
    return *file->window.get_at++;
}

int dos_streams::put_byte(int byte, DosFile* handle) {
    pc::OpenFiles& files = pc::open_files();
    pc::HostStream* file = pc::open_stream(files, handle);
    if (file == nullptr || !file->writing()) return -1;
    if (files.faults.write_budget && pc::take_from_budget(files, *file, 1) == 0) return -1;
    if (pc::waiting(*file) == file->buffer.size() && !pc::drain(*file)) return -1;
    *file->window.put_at++ = static_cast<unsigned char>(byte);
    return byte & 0xFF;
}

int dos_fbusy() { return pc::open_files().last_open_busy ? 1 : 0; }

int dos_feof(DosFile* handle) {
    pc::HostStream* file = pc::open_stream(handle);
    // No stream has nothing more to read: a loop "until the end" over a failed open ends.
    if (file == nullptr) return 1;
    return file->at_end ? 1 : 0;
}

int dos_fflush(DosFile* handle) {
    pc::HostStream* file = pc::open_stream(handle);
    if (file == nullptr) return -1;
    if (!file->writing()) return 0;
    return pc::sync_stream(*file) ? 0 : -1;
}

int dos_fclose(DosFile* handle) {
    pc::OwnedStream owned = pc::take_stream(handle);
    return owned ? pc::close_host_stream(*owned) : -1;
}

int dos_fdiscard(DosFile* handle) {
    pc::OwnedStream owned = pc::take_stream(handle);
    if (!owned) return -1;
    if (owned->mode != pc::HostStream::Mode::Replace) return pc::close_host_stream(*owned);
    pc::discard_host_stream(*owned);
    return 0;
}

int dos_ftruncate(DosFile* handle, long length) {
    pc::HostStream* file = pc::open_stream(handle);
    if (file == nullptr || length < 0 || !file->writing()) return -1;
    return pc::truncate_stream(*file, length) ? 0 : -1;
}

long dos_filelength(DosFile* handle) {
    pc::HostStream* file = pc::open_stream(handle);
    if (file == nullptr) return -1;
    return static_cast<long>(pc::stream_length(*file));
}

int dos_mkdir(const char* path) {
    if (path == nullptr) return -1;
    auto host = pc::machine().drive().resolve(path);
    if (!host) return -1;
    std::error_code ec;
    if (fs::symlink_status(*host, ec).type() != fs::file_type::not_found) return -1;
    pc::disk_step(&pc::disk_faults());
    return ::mkdir(host->c_str(), 0777) == 0 ? 0 : -1;
}

int dos_remove(const char* path) {
    if (path == nullptr) return -1;
    auto host = pc::machine().drive().resolve(path);
    if (!host) return -1;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(*host, ec);
    if (ec || fs::is_directory(status)) return -1;
    pc::disk_step(&pc::disk_faults());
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
    pc::disk_step(&pc::disk_faults());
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
