// The settings file under the environment: precedence, damaged lines and values, and writes
// that replace the file whole.
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backends/backend.h"
#include "rig/temp_folder.h"
#include "settings/settings_file.h"

namespace {

// Runs settings_from_environment and write_setting on real files in a temporary folder, then
// compares the settings, the text on standard error or the bytes left on disk. A reading test puts
// dorvalen/dorvalen.conf below the folder, points XDG_CONFIG_HOME there with an Environment and
// calls read_settings, which also captures the warnings. The Environment must live until that read
// is over, since it hides the caller's own variables and puts them back when it ends.
// write_setting is given its path directly, so tests that only write need no Environment.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Missing parent folders are made first, as a stream does not create them. The unnamed stream is
// closed at the end of its statement, so the text is on disk before the caller reads the file.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The variables a test sets, put back as they were when it ends.
class Environment {
  public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        // Just these names are saved and cleared, so a run is not swayed by what the developer has
        // set. HOME is not among them: a test that passes it in must put it back itself.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "DORVALEN_VIDEO", "DORVALEN_DRIVE_C",
              "DORVALEN_VOLUME", "DORVALEN_FULLSCREEN", "DORVALEN_SCALE", "DORVALEN_RECORD"}) {
            const char* old = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer from getenv.
            // Unset is kept as nullopt, apart from set but empty.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(name);
        }
        // Set only after the loop above has cleared everything; the other way round, the loop
        // would save and remove the test's own values.
        for (auto [name, value] : values) setenv(name, value, 1);
    }
    ~Environment() {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// What one read gives: the settings, and everything it wrote to standard error meanwhile.
struct Read {
    pc::Settings settings;
    std::string warnings;
};

Read read_settings() {
    ::testing::internal::CaptureStderr();
    // The settings are read while the capture runs and the warnings are filled in after it. A
    // throw here would leave the capture open, so a run expected to end in ProgramEnd must not go
    // through this function.
    Read read{pc::settings_from_environment("test"), {}};
    read.warnings = ::testing::internal::GetCapturedStderr();
    return read;
}

TEST(SettingsFile, TheEnvironmentOverridesTheFile) {
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::string config = dir.path().string();
    write_file(dir.path() / "dorvalen/dorvalen.conf",
               "# mine\nvideo = headless\nvolume = 70\nfullscreen = yes\nscale = 3\n"
               "drive_c = /srv/drive\n");
    {
        Environment env({{"XDG_CONFIG_HOME", config.c_str()}});
        Read read = read_settings();
        EXPECT_EQ(read.warnings, "");
        EXPECT_EQ(read.settings.video, pc::Settings::Video::Headless);
        EXPECT_EQ(read.settings.volume, 70);
        EXPECT_TRUE(read.settings.full_screen);
        EXPECT_EQ(read.settings.scale, 3);
        EXPECT_EQ(read.settings.drive_c, "/srv/drive");
        EXPECT_EQ(read.settings.settings_file, dir.path() / "dorvalen/dorvalen.conf");
    }
    {
        // Each variable differs from the file's value, so one that was ignored shows up. Volume 0
        // and fullscreen no also prove that a zero or false value overrides, and is not taken for
        // a missing one.
        Environment env({{"XDG_CONFIG_HOME", config.c_str()},
                         {"DORVALEN_VIDEO", "window"},
                         {"DORVALEN_VOLUME", "0"},
                         {"DORVALEN_FULLSCREEN", "no"},
                         {"DORVALEN_SCALE", "auto"},
                         {"DORVALEN_DRIVE_C", "/other"},
                         {"DORVALEN_RECORD", "/tmp/session.keys"}});
        Read read = read_settings();
        EXPECT_EQ(read.settings.video, pc::Settings::Video::Window);
        EXPECT_EQ(read.settings.volume, 0);
        EXPECT_FALSE(read.settings.full_screen);
        // auto is held as 0, which is not in the range of 1 to 16 a user may give.
        EXPECT_EQ(read.settings.scale, 0);
        EXPECT_EQ(read.settings.drive_c, "/other");
        EXPECT_EQ(read.settings.record_file, "/tmp/session.keys");
    }
}

TEST(SettingsFile, WhatCannotBeUsedGetsOneWarningAndTheDefault) {
    struct Case {
        const char* text;
        const char* warning;  // the whole of standard error, after the file's name
    };
    // Lines are counted from 1. Good lines stand around the bad one, so a reader that stopped at
    // the first problem would miss a later value.
    const Case cases[] = {
        {"volume = 70\nloud\nscale = 2\n", ":2: not a 'key = value' line; it is skipped\n"},
        {"volume = 170\nscale = 2\n",
         ":1: volume is '170': use a whole number from 0 to 100; the default is used\n"},
        {"scale = 2\nvolume = 70\nfullscreen = maybe\n",
         ":3: fullscreen is 'maybe': use yes or no; the default is used\n"},
        {"volume = 70\ncolour = red\nscale = 2\n", ":2: unknown setting 'colour'; it is skipped\n"},
        {"scale = 2\ndrive_c = drive\nvolume = 70\n",
         ":2: drive_c is 'drive': use an absolute folder, or ~/...; the default is used\n"},
        {"volume = 70\n = 4\nscale = 2\n", ":2: not a 'key = value' line; it is skipped\n"},
        // A key given again: the last line counts, and says so.
        {"scale = 5\nvolume = 70\nscale = 2\n",
         ":3: 'scale' is given again (first on line 1); this line counts\n"},
    };
    for (const Case& c : cases) {
        pc::testing::TempFolder dir("dorvalen-settings");
        const std::filesystem::path file = dir.path() / "dorvalen/dorvalen.conf";
        write_file(file, c.text);
        Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
        Read read = read_settings();
        // The whole output is compared, so a second warning for the same line fails as well.
        EXPECT_EQ(read.warnings, "warning: " + file.string() + c.warning) << c.text;
        // The good lines still count; the bad one leaves its default.
        bool volume_bad = std::string(c.warning).find("volume") != std::string::npos;
        // Only the volume = 170 case names volume in its warning, and there the default of 30 is
        // expected; the other cases keep the file's 70.
        EXPECT_EQ(read.settings.volume, volume_bad ? 30 : 70) << c.text;
        EXPECT_EQ(read.settings.scale, 2) << c.text;
        EXPECT_FALSE(read.settings.full_screen) << c.text;
    }
}

// Warnings of the lines and of their values come in the file's order, not the settings'.
TEST(SettingsFile, WarningsComeInLineOrder) {
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::filesystem::path file = dir.path() / "dorvalen/dorvalen.conf";
    write_file(file, "scale = 40\nvolume = loud\nloud\nvolume = 20\nvideo = tv\n");
    Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
    Read read = read_settings();
    const std::string at = "warning: " + file.string();
    EXPECT_EQ(read.warnings,
              at +
                  ":1: scale is '40': use auto or a whole number from 1 to 16; the default is "
                  "used\n" +
                  at + ":3: not a 'key = value' line; it is skipped\n" + at +
                  ":4: 'volume' is given again (first on line 2); this line counts\n" + at +
                  ":5: video is 'tv': use window or headless; the default is used\n");
    EXPECT_EQ(read.settings.volume, 20);
}

TEST(SettingsFile, AFileThatCannotBeReadGetsOneWarningAndIsNeverWritten) {
    pc::testing::TempFolder dir("dorvalen-settings");
    // create_directories makes the last part of the path a folder too, so a folder stands where
    // the file should be.
    std::filesystem::create_directories(dir.path() / "dorvalen/dorvalen.conf");
    Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
    Read read = read_settings();
    EXPECT_EQ(read.warnings, "warning: settings file " +
                                 (dir.path() / "dorvalen/dorvalen.conf").string() +
                                 " cannot be read (it is a folder); the defaults are used\n");
    EXPECT_EQ(read.settings.volume, 30);
    // An empty path tells the rest of the program that there is no settings file to write to.
    EXPECT_TRUE(read.settings.settings_file.empty());
}

// Whatever stands at the settings file's place that is no small file of short lines is
// refused before it is read: one warning, the defaults, and the file never written.
TEST(SettingsFile, WhatIsNoSettingsFileIsRefusedBeforeItIsRead) {
    struct Case {
        const char* name;
        // Puts the odd thing at the path; the parent folder already exists. It returns void
        // because ASSERT_EQ needs that, and a failed one leaves only this function, not the test.
        void (*make)(const std::filesystem::path& file);
        const char* why;
    };
    const Case cases[] = {
        {"an endless device",
         [](const std::filesystem::path& file) {
             // Reading /dev/zero never reaches an end. The link is followed, so the kind that
             // counts is that of its target.
             std::filesystem::create_symlink("/dev/zero", file);
         },
         "it is a device"},
        // Its open would wait for a writer for good.
        {"a pipe nobody writes to",
         [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "it is a pipe"},
        {"a file of 300 MB",
         [](const std::filesystem::path& file) {
             // The file starts with a good line, so a reader that took just the beginning would
             // give 70 and not the expected default of 30.
             write_file(file, "volume = 70\n");
             std::filesystem::resize_file(file, 300'000'000);  // sparse: no disk is filled
         },
         "it is larger than 64 KiB"},
        {"a folder",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
         "it is a folder"},
        {"a loop of links",
         [](const std::filesystem::path& file) {
             // The two links name each other, relative to their own folder, so resolving either
             // never arrives at a file. The expected reason is the system's own text for that
             // error.
             std::filesystem::create_symlink(file.filename().string() + ".2", file);
             std::filesystem::create_symlink(file.filename(), file.string() + ".2");
         },
         "Too many levels of symbolic links"},
        {"a line of more than 4 KiB",
         [](const std::filesystem::path& file) {
             // The two characters "# " and 4095 more make 4097 bytes, one over the limit, the
             // newline not counted.
             write_file(file, "volume = 70\n# " + std::string(4095, 'x') + "\n");
         },
         "line 2 is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        pc::testing::TempFolder dir("dorvalen-settings");
        const std::filesystem::path file = dir.path() / "dorvalen/dorvalen.conf";
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
        Read read = read_settings();
        EXPECT_EQ(read.warnings, "warning: settings file " + file.string() + " cannot be read (" +
                                     c.why + "); the defaults are used\n")
            << c.name;
        EXPECT_EQ(read.settings.volume, 30) << c.name;
        EXPECT_TRUE(read.settings.settings_file.empty()) << c.name;
        std::string error;
        // Writing is refused for the same path too, even when a caller does not heed the empty
        // settings_file. For the pipe this also means that the write must return without waiting
        // for the other end.
        EXPECT_FALSE(pc::write_setting(file, "scale", "2", error)) << c.name;
    }
    // A file of exactly the largest size and line is still read.
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::filesystem::path file = dir.path() / "dorvalen/dorvalen.conf";
    // "# " and 4094 more make a line of exactly 4096 bytes, the longest allowed. With the 12 bytes
    // of the first line and the newline, the text starts at 4109 bytes.
    std::string text = "volume = 70\n# " + std::string(4094, 'x') + "\n";
    while (text.size() + 4097 < 64 * 1024) text += std::string(4096, '#') + "\n";
    // Fourteen full lines of 4097 bytes bring 4109 to 61467, and 4068 characters with a newline
    // fill the last 4069 up to 65536. The loop's strict comparison leaves at least one byte for
    // that newline, so the count cannot go below zero.
    text += std::string(64 * 1024 - text.size() - 1, '#') + "\n";
    ASSERT_EQ(text.size(), 64u * 1024);
    write_file(file, text);
    Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
    EXPECT_EQ(read_settings().settings.volume, 70);
}

// A stray ESC or BEL in the file or in its name reaches the terminal as text.
TEST(SettingsFile, ControlCharactersInWarningsAreShownNotSent) {
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::filesystem::path config = dir.path() / "bel\a";
    // ESC followed by [31m would turn a terminal's text red. Here it sits inside a key, and BEL is
    // a whole value, so both places where a warning quotes the file are covered.
    write_file(config / "dorvalen/dorvalen.conf", "vol\x1b[31mume = 1\nscale = \x07\n");
    Environment env({{"XDG_CONFIG_HOME", config.c_str()}});
    Read read = read_settings();
    // The doubled backslash stands for one real backslash: the BEL byte of the folder's name is
    // expected as the four characters \x07.
    const std::string where = dir.path().string() + "/bel\\x07/dorvalen/dorvalen.conf";
    EXPECT_EQ(read.warnings,
              "warning: " + where + ":1: unknown setting 'vol\\x1B[31mume'; it is skipped\n" +
                  "warning: " + where +
                  ":2: scale is '\\x07': use auto or a whole number from 1 to 16; the default "
                  "is used\n");
}

// The base directory rules: a relative XDG_DATA_HOME is ignored, as if unset.
TEST(SettingsFile, ARelativeDataHomeIsIgnored) {
    // Copied before the Environments below change HOME, as they do not restore it.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    {
        Environment env({{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/player"}});
        EXPECT_EQ(read_settings().settings.drive_c, "/home/player/.local/share/dorvalen/drive_c");
    }
    {
        Environment env({{"XDG_DATA_HOME", "/srv/data"}, {"HOME", "/home/player"}});
        EXPECT_EQ(read_settings().settings.drive_c, "/srv/data/dorvalen/drive_c");
    }
    setenv("HOME", home.c_str(), 1);
}

TEST(SettingsFile, AnUnusableVariableEndsTheRunWithOneLine) {
    // Though auto is held as 0, a written 0 is out of range. A bad value in the file costs a
    // warning and the default, but a bad variable ends the run.
    Environment env({{"DORVALEN_SCALE", "0"}});
    try {
        // Called directly and not through read_settings, whose capture of standard error would
        // stay open after the throw.
        pc::settings_from_environment("test");
        FAIL() << "DORVALEN_SCALE=0 was taken";
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.message, "DORVALEN_SCALE is '0': use auto or a whole number from 1 to 16");
    }
}

TEST(SettingsFile, AWriteReplacesTheKeysLineAndKeepsTheRest) {
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::filesystem::path file = dir.path() / "new/dorvalen/dorvalen.conf";
    std::string error;
    // A new file, in a folder that is made for it.
    ASSERT_TRUE(pc::write_setting(file, "fullscreen", "yes", error)) << error;
    // The heading is written only into a new file; the file rewritten below does not gain one.
    EXPECT_EQ(read_file(file),
              "# DORVALEN GAME: the PC's settings; dorvalen --help lists them all.\n"
              "fullscreen = yes\n");

    // The first scale line is replaced where it stands. The later one is commented out, since the
    // last line of a key counts and scale = 4 would otherwise win over the new 3. fullscreen has
    // no line yet and goes to the end, while the broken line and the blank after 5 stay as they
    // are.
    write_file(file, "# my settings\nscale=2\nvolume = 5 \nscale = 4\nbroken line\n");
    ASSERT_TRUE(pc::write_setting(file, "scale", "3", error)) << error;
    ASSERT_TRUE(pc::write_setting(file, "fullscreen", "no", error)) << error;
    EXPECT_EQ(read_file(file),
              "# my settings\nscale = 3\nvolume = 5 \n# scale = 4\nbroken line\nfullscreen = no\n");
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(file.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A settings file kept elsewhere through a link (a dotfiles folder) stays a link, and the
// file it leads to keeps its mode and owner.
TEST(SettingsFile, AWriteGoesThroughALinkAndKeepsTheMode) {
    pc::testing::TempFolder dir("dorvalen-settings");
    const std::filesystem::path real = dir.path() / "dotfiles/dorvalen.conf";
    const std::filesystem::path file = dir.path() / "dorvalen/dorvalen.conf";
    write_file(real, "volume = 5\n");
    // Set outright, because the umask decides the mode a new file gets.
    ASSERT_EQ(::chmod(real.c_str(), 0644), 0);
    // Only root can give a file to another user, so the owner is checked only in a run as root. A
    // replacement file left with the writer's own owner would then show.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    std::filesystem::create_directories(file.parent_path());
    // A relative target is resolved from the link's folder, not from the current one, so the write
    // has to do the same to find the real file.
    std::filesystem::create_symlink("../dotfiles/dorvalen.conf", file);
    std::string error;
    ASSERT_TRUE(pc::write_setting(file, "scale", "3", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(read_file(real), "volume = 5\nscale = 3\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
    }
    // Nothing is left beside either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real.parent_path()), {}), 1);
    // The one entry here is the link itself. The default-made iterator {} is the end of any folder
    // listing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(SettingsFile, AWriteThatCannotBeDoneSaysWhyAndLeavesTheOldFile) {
    pc::testing::TempFolder dir("dorvalen-settings");
    // The folder for the file is a file.
    write_file(dir.path() / "dorvalen", "not a folder");
    std::string error;
    EXPECT_FALSE(pc::write_setting(dir.path() / "dorvalen/dorvalen.conf", "scale", "2", error));
    // The reason may be the system's own wording, so the test asks only that there is one.
    EXPECT_NE(error, "");
    EXPECT_EQ(read_file(dir.path() / "dorvalen"), "not a folder");
}

}  // namespace
