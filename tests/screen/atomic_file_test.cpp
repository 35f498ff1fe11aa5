// The one way a file is replaced whole: what the target keeps (mode, owner, a link leading to
// it), what a file made anew gets, and that nothing is left beside it, whichever way it ends.
#include "disk/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "rig/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The names in `folder`: after any end, only the targets.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFile, AReplacedFileKeepsItsModeAndOwner) {
    pc::testing::TempFolder dir("dorvalen-atomic");
    const fs::path file = dir.path() / "settings.conf";
    put(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Only root can give a file away; elsewhere the owner is ours anyway.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    std::string error;
    ASSERT_TRUE(pc::write_file_atomically(file, "new bytes", error)) << error;
    EXPECT_EQ(bytes_of(file), "new bytes");
    EXPECT_EQ(mode_of(file), 0640u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.conf"});
}

TEST(AtomicFile, ANewFileGetsTheUmasksMode) {
    pc::testing::TempFolder dir("dorvalen-atomic");
    const mode_t old_mask = ::umask(027);
    std::string error;
    bool ok = pc::write_file_atomically(dir.path() / "new.dat", "x", error);
    ::umask(old_mask);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(mode_of(dir.path() / "new.dat"), 0640u);
}

TEST(AtomicFile, ALinkIsWrittenThroughAndStays) {
    pc::testing::TempFolder dir("dorvalen-atomic");
    fs::create_directories(dir.path() / "real");
    put(dir.path() / "real/file", "old");
    ASSERT_EQ(::chmod((dir.path() / "real/file").c_str(), 0644), 0);
    // A chain of two links, the first relative.
    fs::create_symlink(dir.path() / "real/file", dir.path() / "second");
    fs::create_symlink("second", dir.path() / "first");
    std::string error;
    ASSERT_TRUE(pc::write_file_atomically(dir.path() / "first", "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "first"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "second"));
    EXPECT_EQ(bytes_of(dir.path() / "real/file"), "new");
    EXPECT_EQ(mode_of(dir.path() / "real/file"), 0644u);
    EXPECT_EQ(names_in(dir.path() / "real"), std::vector<std::string>{"file"});
    // A loop of links is no file to replace.
    fs::create_symlink("loop2", dir.path() / "loop1");
    fs::create_symlink("loop1", dir.path() / "loop2");
    EXPECT_FALSE(pc::write_file_atomically(dir.path() / "loop1", "x", error));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "loop1"));
}

TEST(AtomicFile, AnUnfinishedFileLeavesTheTargetAndNothingBeside) {
    pc::testing::TempFolder dir("dorvalen-atomic");
    const fs::path file = dir.path() / "GAME.EXE";
    put(file, "the old program");
    {
        pc::AtomicFile update;
        ASSERT_TRUE(update.begin(file));
        ASSERT_EQ(::write(update.fd(), "half", 4), 4);
        // Dropped without commit(), as a failed copy is.
    }
    EXPECT_EQ(bytes_of(file), "the old program");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GAME.EXE"});
    // A folder in the target's place is refused and stays.
    fs::create_directory(dir.path() / "folder");
    pc::AtomicFile update;
    EXPECT_FALSE(update.begin(dir.path() / "folder"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
}

}  // namespace
