/*
 * Tests how the settings directory is derived from two environment-style values, and how a
 * settings file is read into a nine-byte record. The directory and read tests are table-driven: a
 * row type holds inputs and expected results, a fixture carries it, and each row's name becomes
 * the test name. The read tests fill the record with marker bytes first, so the final bytes show
 * exactly which ones the file supplied.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "files/file_error.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

// Parameter rows print as their names in failure messages.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
// GoogleTest finds this overload by argument-dependent lookup, which works because it shares the
// unnamed namespace with the row types.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

struct DirectoryRow {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
};

class SettingsDirectoryCase : public ::testing::TestWithParam<DirectoryRow> {};

TEST_P(SettingsDirectoryCase, FollowsTheBaseDirectoryRules) {
    EXPECT_EQ(SettingsDirectory(GetParam().xdgConfigHome, GetParam().home), GetParam().expected);
}

// A trailing slash must not be doubled: "/xdg/" and "/xdg" give the same directory. The last row
// has a relative first value, so the home directory is used instead, again with its own trailing
// slash absorbed.
INSTANTIATE_TEST_SUITE_P(
    Environment, SettingsDirectoryCase,
    ::testing::Values(
        DirectoryRow{"XdgConfigHome", "/xdg", "/home/u", "/xdg/tarnwheel"},
        DirectoryRow{"XdgWithTrailingSlash", "/xdg/", "/home/u", "/xdg/tarnwheel"},
        DirectoryRow{"UnsetXdgFallsBackToHome", nullptr, "/home/u", "/home/u/.config/tarnwheel"},
        DirectoryRow{"EmptyXdgFallsBackToHome", "", "/home/u", "/home/u/.config/tarnwheel"},
        DirectoryRow{"RelativeXdgIsIgnored", "cfg", "/home/u/", "/home/u/.config/tarnwheel"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsFilePath, IsTheSettingsFileInTheSettingsDirectory) {
    EXPECT_EQ(SettingsFilePath(), SettingsDirectory() + "/tarnwhl2.ini");
}

// A record whose bytes all differ from the defaults and from zero, so that a
// byte left alone is told from one that was read.
SettingsRecord Marked() {
    return SettingsRecord::FromBytes({9, 9, 9, 9, 9, 9, 9, 9, 9});
}

struct ReadRow {
    const char* name;
    std::optional<std::string> fileBytes;  // nullopt: no file
    bool found;
    std::array<std::uint8_t, SettingsRecord::kSize> expected;
};

class ReadSettings : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadSettings, ReadsUpToNineBytesAndKeepsTheRest) {
    test::TempDir dir;
    const std::string path = dir.File("tarnwhl2.ini");
    // The missing-file row skips the write, so nothing exists at the path; an empty string still
    // creates a file of zero bytes, which counts as found.
    if (GetParam().fileBytes) test::WriteAll(path, *GetParam().fileBytes);

    SettingsRecord record = Marked();
    EXPECT_EQ(ReadSettingsFile(path, record), GetParam().found);
    EXPECT_EQ(record.ToBytes(), GetParam().expected);
}

// The byte strings pass their length explicitly, because a zero byte would otherwise end the
// literal early: "\x01\x00\x01" would shrink to one byte.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadSettings,
    ::testing::Values(
        ReadRow{"Missing", std::nullopt, false, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        ReadRow{"Empty", std::string(), true, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        ReadRow{"Short", std::string("\x01\x00\x01", 3), true, {1, 0, 1, 9, 9, 9, 9, 9, 9}},
        ReadRow{"Exact",
                std::string("\x02\x00\x00\x01\x00\x01\x01\x00\x00", 9),
                true,
                {2, 0, 0, 1, 0, 1, 1, 0, 0}},
        ReadRow{"LongerIsCut",
                std::string("\x03\x01\x02\x03\x04\x05\x06\x07\xff\x00\x00", 11),
                true,
                {3, 1, 2, 3, 4, 5, 6, 7, 255}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReadSettingsFile, AFileThatCannotBeReadIsAnInputOutputError) {
    test::TempDir dir;
    const std::string path = dir.File("tarnwhl2.ini");
    // A directory exists at the path but cannot be read as a file, and this holds even for root,
    // whom permission bits would not stop.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    SettingsRecord record = Marked();
    try {
        ReadSettingsFile(path, record);
        FAIL() << "a directory was read as settings";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    // A failed read must leave the record as it was, with no partial update.
    EXPECT_EQ(record, Marked());
}

}  // namespace
}  // namespace tw
