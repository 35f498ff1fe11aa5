// DOS paths on the host folder of drive C: matching, short names, relative names, escapes.
#include "disk/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "rig/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using pc::DosDrive;

// A scratch folder holding "drive_c" (the drive) and "dist/SUPPORT" (where setup starts).
class DosPathTest : public ::testing::Test {
  protected:
    fs::path at(const std::string& relative) const { return scratch_ / relative; }
    void make_file(const std::string& relative, const std::string& bytes = "x") {
        fs::create_directories(at(relative).parent_path());
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }
    // A new drive with the installed folder and a few names that differ in case only.
    DosDrive installed_drive(const std::string& start = "dist/SUPPORT") {
        DosDrive(at("drive_c"), scratch_, "ann");  // a new drive first
        fs::create_directories(at(start));
        DosDrive drive(at("drive_c"), at(start), "ann");
        make_file("drive_c/WINDOWS/Dorvalen/data.dat");
        make_file("drive_c/case/ABC");
        make_file("drive_c/case/abc");
        make_file("drive_c/twice/Dorvalen/DATA.DAT");
        make_file("drive_c/twice/DORVALEN/data.dat");
        make_file("drive_c/filefirst/DATA");
        make_file("drive_c/filefirst/data/x");
        fs::create_directories(at("drive_c/Program Files (x86)"));
        fs::create_directories(at("drive_c/My.Long Name"));
        return drive;
    }
    // What `dos` reaches, relative to the scratch folder; "-" when it reaches nothing.
    std::string reach(const DosDrive& drive, const std::string& dos) const {
        auto host = drive.resolve(dos);
        if (!host) return "-";
        return host->lexically_relative(scratch_).generic_string();
    }

    pc::testing::TempFolder folder_{"dorvalen-path"};
    const fs::path& scratch_ = folder_.path();
};

struct Case {
    const char* dos;
    const char* host;  // relative to the scratch folder, "-" for nothing
};

TEST_F(DosPathTest, DrivePathsMatchWithoutRegardToCaseAndByShortNames) {
    DosDrive drive = installed_drive();
    const Case cases[] = {
        // Both separators, any case: one file.
        {"c:\\WINDOWS/Dorvalen/data.dat", "drive_c/WINDOWS/Dorvalen/data.dat"},
        {"c:\\WINDOWS/DORVALEN/DATA.DAT", "drive_c/WINDOWS/Dorvalen/data.dat"},
        {"C:/windows\\dorvalen\\Data.Dat", "drive_c/WINDOWS/Dorvalen/data.dat"},
        {"c:\\WINDOWS/./Dorvalen/", "drive_c/WINDOWS/Dorvalen"},
        {"c:\\", "drive_c"},
        {"C:", "drive_c"},
        // Names that differ in case only: every spelling reaches the first in byte order.
        {"c:\\case\\abc", "drive_c/case/ABC"},
        {"c:\\case\\ABC", "drive_c/case/ABC"},
        {"c:\\case\\Abc", "drive_c/case/ABC"},
        {"c:\\twice\\Dorvalen\\data.dat", "drive_c/twice/DORVALEN/data.dat"},
        {"c:\\TWICE\\DORVALEN\\DATA.DAT", "drive_c/twice/DORVALEN/data.dat"},
        {"c:\\twice\\dorvalen\\new.txt", "drive_c/twice/DORVALEN/new.txt"},
        // The entry reached is the one, folder or not: a file is no way through.
        {"c:\\filefirst\\data\\x", "-"},
        {"c:\\filefirst\\Data", "drive_c/filefirst/DATA"},
        // New last names are kept as spelled; every level before them must exist.
        {"c:\\WINDOWS/NewName.Txt", "drive_c/WINDOWS/NewName.Txt"},
        {"c:\\WINDOWS/Missing/data.dat", "-"},
        {"c:\\WINDOWS/Dorvalen/data.dat/x", "-"},
        // The folders setup installs into, by their short names.
        {"c:\\PROGRA~1/Dorvalen", "drive_c/Program Files/Dorvalen"},
        {"c:\\progra~2\\x", "drive_c/Program Files (x86)/x"},
        {"C:\\Docume~1/ann/Startm~1/Programs/dorvalen",
         "drive_c/Documents and Settings/ann/Start Menu/Programs/dorvalen"},
        {"c:\\MYLONG~1", "drive_c/My.Long Name"},
        // Short names that match nothing reach nothing.
        {"c:\\PROGRA~3/Dorvalen", "-"},
        {"c:\\PROGRA~0/Dorvalen", "-"},
        {"c:\\PROGRAM~1/Dorvalen", "-"},
        {"C:\\Docume~1/Startm~1/Programs/dorvalen", "-"},
        // An empty user folder name gives two separators in a row.
        {"C:\\Docume~1//Startm~1/Programs/dorvalen", "-"},
        // ".." at the root stays at the root.
        {"c:\\..\\..\\x", "drive_c/x"},
        {"c:/../x", "drive_c/x"},
        {"c:\\WINDOWS\\..\\..\\WINDOWS\\Dorvalen\\..", "drive_c/WINDOWS"},
        // Other drives, and texts that are no path.
        {"d:\\WINDOWS", "-"},
        {"A:x", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(reach(drive, c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, NoSymbolicLinkLeadsOutOfTheDrive) {
    DosDrive drive = installed_drive();
    make_file("secret/key");
    fs::create_directory_symlink(at("secret"), at("drive_c/out"));
    fs::create_symlink(at("secret/key"), at("drive_c/key"));
    fs::create_symlink(at("secret/none"), at("drive_c/dangling"));
    fs::create_directory_symlink(at("drive_c/WINDOWS"), at("drive_c/win"));
    const Case cases[] = {
        {"c:\\out\\key", "-"},
        {"c:\\out\\new", "-"},
        {"c:\\out", "-"},
        {"c:\\KEY", "-"},
        {"c:\\dangling", "-"},
        {"c:\\out\\..\\WINDOWS", "drive_c/WINDOWS"},
        // A link that stays on the drive is an ordinary folder.
        {"c:\\win\\dorvalen\\DATA.DAT", "drive_c/win/Dorvalen/data.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(reach(drive, c.dos), c.host) << c.dos;
    DosDrive same = drive;
    EXPECT_FALSE(same.change_dir("c:\\out"));
}

TEST_F(DosPathTest, RelativeNamesFromAStartFolderOutsideTheDrive) {
    DosDrive drive = installed_drive("dist");
    make_file("dist/SUPPORT/EGAVGA.bgi");
    make_file("dist/SUPPORT/GAME.EXE");
    EXPECT_EQ(reach(drive, "SUPPORT\\EGAVGA.bgi"), "dist/SUPPORT/EGAVGA.bgi");

    ASSERT_TRUE(drive.change_dir("support"));  // as `cd SUPPORT` does
    EXPECT_EQ(drive.current(), at("dist/SUPPORT"));
    const Case cases[] = {
        {"EGAVGA.bgi", "dist/SUPPORT/EGAVGA.bgi"},
        {"egavga.BGI", "dist/SUPPORT/EGAVGA.bgi"},
        {".\\GAME.EXE", "dist/SUPPORT/GAME.EXE"},
        {"..", "dist"},
        // The start folder is the top of its drive: ".." and "\" go no higher.
        {"..\\..\\..\\x", "dist/x"},
        {"\\x", "dist/x"},
        {"missing\\x", "-"},
        // Names on C: are still the drive's; C:'s own current directory is its root.
        {"c:x", "drive_c/x"},
        {"c:\\WINDOWS\\Dorvalen\\DATA.DAT", "drive_c/WINDOWS/Dorvalen/data.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(reach(drive, c.dos), c.host) << c.dos;

    // A failed change leaves the current directory as it was.
    EXPECT_FALSE(drive.change_dir("missing"));
    EXPECT_FALSE(drive.change_dir("GAME.EXE"));
    EXPECT_FALSE(drive.change_dir("d:\\"));
    EXPECT_EQ(drive.current(), at("dist/SUPPORT"));
}

TEST_F(DosPathTest, RelativeNamesFromAStartFolderOnTheDrive) {
    DosDrive drive = installed_drive("drive_c/WINDOWS");
    const Case cases[] = {
        {"Dorvalen\\DATA.DAT", "drive_c/WINDOWS/Dorvalen/data.dat"},
        {"c:dorvalen", "drive_c/WINDOWS/Dorvalen"},
        {"..\\..\\..\\x", "drive_c/x"},
        {"\\PROGRA~1", "drive_c/Program Files"},
    };
    for (const Case& c : cases) EXPECT_EQ(reach(drive, c.dos), c.host) << c.dos;

    ASSERT_TRUE(drive.change_dir("C:\\windows\\DORVALEN"));
    EXPECT_EQ(reach(drive, "data.dat"), "drive_c/WINDOWS/Dorvalen/data.dat");
    ASSERT_TRUE(drive.change_dir("..\\.."));
    EXPECT_EQ(drive.current(), at("drive_c"));
    EXPECT_EQ(reach(drive, "..\\WINDOWS"), "drive_c/WINDOWS");
}

TEST_F(DosPathTest, AMissingOrEmptyFolderBecomesANewDrive) {
    const fs::path folders[] = {"Program Files", "Documents and Settings/ann/Start Menu/Programs"};
    fs::create_directory(at("empty"));
    for (const char* root : {"missing/drive_c", "empty"}) {
        DosDrive drive(at(root), scratch_, "ann");
        EXPECT_EQ(drive.root(), at(root));
        for (const fs::path& folder : folders)
            EXPECT_TRUE(fs::is_directory(at(root) / folder)) << root << " " << folder;
    }

    // A drive in use is left as it is.
    make_file("used/WINDOWS/Dorvalen/data.dat");
    DosDrive used(at("used"), scratch_, "ann");
    EXPECT_FALSE(fs::exists(at("used/Program Files")));

    // A login name that no DOS path could name gets no user folder.
    DosDrive odd(at("odd"), scratch_, "a/b");
    EXPECT_TRUE(fs::is_directory(at("odd/Documents and Settings")));
    EXPECT_TRUE(fs::is_empty(at("odd/Documents and Settings")));
}

TEST_F(DosPathTest, AFolderThatCannotBeADriveIsRefused) {
    make_file("plain");
    EXPECT_THROW(DosDrive(at("plain"), scratch_, "ann"), std::exception);
    EXPECT_THROW(DosDrive(at("plain/drive_c"), scratch_, "ann"), std::exception);
}

}  // namespace
