// Where SDL's start keeps the X input method's compose table: in the programs' own cache folder
// only where the X library would otherwise keep none, never over the user's or the system's.
#include "backends/window/compose_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "rig/temp_folder.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

TEST(ComposeCache, OnlyWhereTheLibraryKeepsNoTableOfItsOwn) {
    testing::TempFolder dir("dorvalen-compose");
    const fs::path root = dir.path();
    // A home with the library's own folder, one with a file of that name, one with neither;
    // a system folder that is there and one that is not.
    fs::create_directories(root / "kept/.compose-cache");
    fs::create_directories(root / "plain");
    std::ofstream(root / "plain/.compose-cache") << "not a folder\n";
    fs::create_directories(root / "bare");
    fs::create_directories(root / "system");
    const std::string kept = (root / "kept").string();
    const std::string plain = (root / "plain").string();
    const std::string bare = (root / "bare").string();
    const std::string xdg = (root / "xdg").string();
    const fs::path system = root / "system";
    const fs::path no_system = root / "no-system";

    struct Case {
        const char* what;
        ComposeCacheHost host;
        fs::path system_folder;
        fs::path folder;
    };
    const Case cases[] = {
        {"a home alone",
         {nullptr, nullptr, bare.c_str(), false},
         no_system,
         root / "bare/.cache/dorvalen/compose"},
        {"XDG_CACHE_HOME",
         {nullptr, xdg.c_str(), bare.c_str(), false},
         no_system,
         root / "xdg/dorvalen/compose"},
        {"XDG_CACHE_HOME without a home",
         {nullptr, xdg.c_str(), nullptr, false},
         no_system,
         root / "xdg/dorvalen/compose"},
        {"a relative XDG_CACHE_HOME",
         {nullptr, "cache", bare.c_str(), false},
         no_system,
         root / "bare/.cache/dorvalen/compose"},
        {"a file where the library's folder would be",
         {nullptr, nullptr, plain.c_str(), false},
         no_system,
         root / "plain/.cache/dorvalen/compose"},
        {"the library's folder in the home",
         {nullptr, xdg.c_str(), kept.c_str(), false},
         no_system,
         {}},
        {"the system's folder", {nullptr, xdg.c_str(), bare.c_str(), false}, system, {}},
        {"XCOMPOSECACHE", {"/somewhere", xdg.c_str(), bare.c_str(), false}, no_system, {}},
        {"an empty XCOMPOSECACHE", {"", xdg.c_str(), bare.c_str(), false}, no_system, {}},
        {"root or other ids", {nullptr, xdg.c_str(), bare.c_str(), true}, no_system, {}},
        {"no home", {nullptr, nullptr, nullptr, false}, no_system, {}},
        {"an empty home", {nullptr, "", "", false}, no_system, {}},
        {"a relative home", {nullptr, nullptr, "home", false}, no_system, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compose_cache_folder(c.host, c.system_folder), c.folder) << c.what;
    }
}

TEST(ComposeCache, TheFolderIsMadeForTheUserAlone) {
    testing::TempFolder dir("dorvalen-compose");
    const fs::path folder = dir.path() / "cache/dorvalen/compose";
    ASSERT_TRUE(make_private_folder(folder));
    for (const fs::path& made :
         {folder, folder.parent_path(), folder.parent_path().parent_path()}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // Once there, it is taken as it is.
    EXPECT_TRUE(make_private_folder(folder));
    // A file on the way: no folder, and no error.
    std::ofstream(dir.path() / "file") << "x\n";
    EXPECT_FALSE(make_private_folder(dir.path() / "file/compose"));
}

}  // namespace
}  // namespace pc
