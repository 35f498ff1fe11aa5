#include "disk/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pc {

namespace fs = std::filesystem;

namespace {

// Where `path` leads when it is a link (a chain of them followed, relative ones from their
// own folder), so that a file that is a link is replaced where it lies and the link stays.
// Nothing for a loop or a chain too long to be one.
std::optional<fs::path> through_links(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A hidden name beside `target` for the new file while it takes the target's place.
std::string hidden_name(const fs::path& target) {
    static std::atomic<unsigned> serial{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    return name;
}

bool sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool fsync_folder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = sync_fd(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool AtomicFile::begin(const fs::path& target, std::optional<mode_t> mode) {
    discard();
    std::optional<fs::path> real = through_links(target);
    if (!real) return false;
    target_ = *real;
    struct stat info {};
    bool existed = ::stat(target_.c_str(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (!existed && errno != ENOENT) return false;
    // A file made anew gets 0666 less the umask from the open itself, as any new file does.
    std::optional<mode_t> wanted = mode;
    if (!wanted && existed) wanted = info.st_mode & 07777;
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
#ifdef O_TMPFILE
    // Naming a file without a name goes through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // EINVAL: a host that does not know the flag (Node's file system, for the web build).
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
#endif
    // Where the host makes no file without a name, a hidden name of its own stands in: unique
    // to this process and this file, and made only where no file has it.
    for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
        fs::path temp = folder / hidden_name(target_);
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) temp_ = temp;
        if (fd_ < 0 && errno != EEXIST) return false;
    }
    if (fd_ < 0) return false;
    // A file another user owns keeps its owner where we may give it (root's launcher on a
    // player's drive); elsewhere it becomes ours, as any new file would.
    if (existed && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Not ours to give: the new file stays ours, its mode as it was.
        }
    }
    if (wanted && ::fchmod(fd_, *wanted) != 0) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    bool named = sync_fd(fd_);
    if (named && temp_.empty()) {
        // The file has no name yet: it takes the target's at once where there is none, else a
        // hidden one first and then the target's, in one step.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            named = false;
            for (int tries = 0; errno == EEXIST && temp_.empty() && tries < 100; ++tries) {
                fs::path temp = target_.parent_path() / hidden_name(target_);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                    temp_ = temp;
                }
            }
            if (!temp_.empty()) named = ::rename(temp_.c_str(), target_.c_str()) == 0;
        }
    } else if (named) {
        named = ::rename(temp_.c_str(), target_.c_str()) == 0;
    }
    int error = errno;
    if (named) temp_.clear();
    discard();
    if (named && !fsync_folder(target_.parent_path())) {
        error = errno;
        named = false;
    }
    errno = error;
    return named;
}

void AtomicFile::discard() {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = error;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string& error,
                           std::optional<mode_t> mode) {
    AtomicFile file;
    bool ok = file.begin(target, mode);
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    ok = ok && file.commit();
    if (!ok) error = std::strerror(errno);
    return ok;
}

}  // namespace pc
