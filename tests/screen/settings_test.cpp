// The settings file under the environment: precedence, damaged lines and values, and writes
// that replace the file whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backends/backend.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "rig/temp_folder.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The variables a test sets, put back as they were when it ends.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"XDG_CONFIG_HOME", "DORVALEN_VIDEO", "DORVALEN_DRIVE_C",
                                 "DORVALEN_VOLUME", "DORVALEN_FULLSCREEN", "DORVALEN_SCALE",
                                 "DORVALEN_RECORD"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(name);
        }
        for (auto [name, value] : values) setenv(name, value, 1);
    }
    ~Environment() {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Read {
    pc::Settings settings;
    std::string warnings;
};

Read read_settings() {
    ::testing::internal::CaptureStderr();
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
        EXPECT_EQ(read.warnings, "warning: " + file.string() + c.warning) << c.text;
        // The good lines still count; the bad one leaves its default.
        bool volume_bad = std::string(c.warning).find("volume") != std::string::npos;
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
              at + ":1: scale is '40': use auto or a whole number from 1 to 16; the default is "
                   "used\n" +
                  at + ":3: not a 'key = value' line; it is skipped\n" + at +
                  ":4: 'volume' is given again (first on line 2); this line counts\n" + at +
                  ":5: video is 'tv': use window or headless; the default is used\n");
    EXPECT_EQ(read.settings.volume, 20);
}

TEST(SettingsFile, AFileThatCannotBeReadGetsOneWarningAndIsNeverWritten) {
    pc::testing::TempFolder dir("dorvalen-settings");
    std::filesystem::create_directories(dir.path() / "dorvalen/dorvalen.conf");
    Environment env({{"XDG_CONFIG_HOME", dir.path().c_str()}});
    Read read = read_settings();
    EXPECT_EQ(read.warnings, "warning: settings file " +
                                 (dir.path() / "dorvalen/dorvalen.conf").string() +
                                 " cannot be read (it is a folder); the defaults are used\n");
    EXPECT_EQ(read.settings.volume, 30);
    EXPECT_TRUE(read.settings.settings_file.empty());
}

TEST(SettingsFile, AnUnusableVariableEndsTheRunWithOneLine) {
    Environment env({{"DORVALEN_SCALE", "0"}});
    try {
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
    EXPECT_EQ(read_file(file),
              "# DORVALEN GAME: the PC's settings; dorvalen --help lists them all.\n"
              "fullscreen = yes\n");

    write_file(file, "# my settings\nscale=2\nvolume = 5 \nscale = 4\nbroken line\n");
    ASSERT_TRUE(pc::write_setting(file, "scale", "3", error)) << error;
    ASSERT_TRUE(pc::write_setting(file, "fullscreen", "no", error)) << error;
    EXPECT_EQ(read_file(file),
              "# my settings\nscale = 3\nvolume = 5 \n# scale = 4\nbroken line\nfullscreen = no\n");
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(SettingsFile, AWriteThatCannotBeDoneSaysWhyAndLeavesTheOldFile) {
    pc::testing::TempFolder dir("dorvalen-settings");
    // The folder for the file is a file.
    write_file(dir.path() / "dorvalen", "not a folder");
    std::string error;
    EXPECT_FALSE(pc::write_setting(dir.path() / "dorvalen/dorvalen.conf", "scale", "2", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(read_file(dir.path() / "dorvalen"), "not a folder");
}

}  // namespace
