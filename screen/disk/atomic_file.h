// A file written whole before it takes its name: whoever reads the name meets the old file or
// the new one, never part of either, whatever stops the writer (a kill, a power loss, a full
// disk). The one way this layer and the launcher replace a file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { discard(); }

    // Starts a new version of `target` beside it: a file without a name where the host makes
    // one (O_TMPFILE), else a unique hidden name of its own. A link is written through: the
    // file it leads to is replaced and the link stays. The new file gets the target's mode and
    // owner, or `mode` when given; a file made anew gets 0666 less the umask. False with errno
    // set when it cannot be begun.
    bool begin(const std::filesystem::path& target, std::optional<mode_t> mode = std::nullopt);

    // The descriptor the new bytes are written to; -1 before begin() and after the end.
    int fd() const { return fd_; }
    // The file that commit() replaces: the target, or where its link leads.
    const std::filesystem::path& target() const { return target_; }

    // Puts the file on the disk (fsync), gives it the target's name (rename) and puts the name
    // on the disk (fsync of the folder). False with errno set when any step fails; the target
    // then stays as it was, unless only the folder's flush failed. Ends the file either way.
    bool commit();
    // Ends the file without naming it: nothing is left of it, and the target stays as it was.
    void discard();

  private:
    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temp_;  // the hidden name, where the file has one
};

// `bytes` as the whole new content of `target`; false with `error` (the host's reason).
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string& error, std::optional<mode_t> mode = std::nullopt);

// Flushes the folder's entries to the disk; false with errno set.
bool fsync_folder(const std::filesystem::path& folder);

}  // namespace pc
