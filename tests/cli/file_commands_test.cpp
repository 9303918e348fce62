/*
 * Runs the encrypt, decrypt and info commands on real files and checks the exit status, both
 * output streams, and the names and bytes left on disk. A typical test writes files through the
 * fixture's directory objects, encrypts them with Run, inspects the result, then decrypts and
 * compares with the starting content. The exit status expected is 0 when the whole list succeeded,
 * 1 when some file was skipped, refused or not renamed, 2 for a usage error and 3 for an
 * input/output failure. The parameterized suites take their options and expected format, size and
 * naming from row structs, while the size constants below describe what encryption appends to the
 * content.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using tw::test::Exists;
using tw::test::RandomBytes;
using tw::test::ReadAll;
using tw::test::SizeOf;

// These three sizes are added to the content length to predict a stored file's size, so a change
// in the on-disk format shows up here first. With the tag and check block, 300 bytes become 332;
// with a key file they become 389.
constexpr std::int64_t kTag = 21;         // the tag naming engine, chaining and key source
constexpr std::int64_t kCheckBlock = 11;  // "ChkSum" and the five check characters
// Added only when a key file is used. The last 56 of these bytes are the index sequence that the
// batch test below cuts out and compares.
constexpr std::int64_t kImportBlock = 57;

// The first list is taken by value, so the caller's copy stays as it was and calls can be nested
// to build a command line from left to right.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The new name from an "encrypted as" line.
std::string NewNameIn(const std::string& out, const std::string& path) {
    // Meant for a run on one file: whatever follows the lead, less the final newline, is taken as
    // the name, so a second output line would end up in it. For path "/d/A.TXT" and output
    // "/d/A.TXT: encrypted as /d/a.txt\n" the result is "/d/a.txt".
    const std::string lead = path + ": encrypted as ";
    // An empty result means the line did not match, which makes the caller's name check fail. The
    // lead ends in a space and the output must end in a newline, so the output is longer than the
    // lead and the length computed next cannot wrap below zero.
    if (out.compare(0, lead.size(), lead) != 0 || out.empty() || out.back() != '\n') return {};
    return out.substr(lead.size(), out.size() - lead.size() - 1);
}

// ---- Round trips under each engine and option ----------------------------

struct RoundTripRow {
    const char* name;
    // Placed between the command and --password-file when encrypting; decrypt is run without them.
    std::vector<std::string> options;
    // The format text expected in the third tab-separated field of info's output.
    const char* shownFormat;
    // Stored size less content size: 21 for the tag alone, 32 with the check block.
    std::int64_t trailerBytes;
    // Chooses the name check: a "{FE}" prefix when true, the lower-cased original name when false.
    bool scrambled;
};

class RoundTrip : public CliTest, public ::testing::WithParamInterface<RoundTripRow> {};

TEST_P(RoundTrip, RestoresBytesAndLowerCasedName) {
    const RoundTripRow& row = GetParam();
    // Several 30000-byte blocks, every byte value, and a line of text.
    const std::string content = RandomBytes(70001, 7) + "Plain text line\r\n";
    // The mixed case matters: it lets the test see that encryption lower-cases the name, and that
    // decryption gives back "notes.txt" and not "Notes.TXT".
    const std::string path = dir.Write("Notes.TXT", content);
    const std::string password = PasswordFile("correct horse\n");

    const CliRun encrypted =
        Run(Join(Join({"encrypt"}, row.options), {"--password-file", password, path}));
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.err, "");
    const std::string newName = NewNameIn(encrypted.out, path);
    if (row.scrambled) {
        EXPECT_THAT(newName, StartsWith(dir.path() + "/{FE}")) << encrypted.out;
    } else {
        EXPECT_EQ(newName, dir.File("notes.txt")) << encrypted.out;
    }
    // Both halves are needed: the new name must exist and the old one must be gone, or the rename
    // could have left a plain copy behind.
    ASSERT_TRUE(Exists(newName));
    EXPECT_FALSE(Exists(path));
    const std::string stored = ReadAll(newName);
    // The content is 70001 + 17 = 70018 bytes, so a row with tag and check block expects 70050 and
    // the row without a check expects 70039.
    EXPECT_EQ(static_cast<std::int64_t>(stored.size()),
              static_cast<std::int64_t>(content.size()) + row.trailerBytes);
    // Without this, a command that only appended a trailer and left the content readable would
    // pass the size check and the round trip.
    EXPECT_NE(stored.substr(0, content.size()), content);

    const CliRun info = Run({"info", newName});
    EXPECT_EQ(info.out,
              newName + "\t" + std::to_string(stored.size()) + "\t" + row.shownFormat + "\n");

    // No engine, chaining or name option is passed, so decrypt has to find the format, and for a
    // scrambled file the original name, without help from the command line.
    const CliRun decrypted = Run({"decrypt", "--password-file", password, newName});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, newName + ": decrypted as " + dir.File("notes.txt") + "\n");
    EXPECT_EQ(ReadAll(dir.File("notes.txt")), content);
}

// The rows also cover both ways of giving an option's value, as a separate argument and after an
// equals sign. The text and vavezodav engines are both shown as "ASCII", so the shown format alone
// does not tell which engine was used.
INSTANTIATE_TEST_SUITE_P(
    Engines, RoundTrip,
    ::testing::Values(
        RoundTripRow{"BinaryByDefault", {}, "BINARY", kTag + kCheckBlock, false},
        RoundTripRow{"BinaryChained", {"--chain"}, "BINARY CBC", kTag + kCheckBlock, false},
        RoundTripRow{
            "TextWithoutCheck", {"--engine", "text", "--no-checksum"}, "ASCII", kTag, false},
        RoundTripRow{"VavezodavChained",
                     {"--engine=vavezodav", "--chain"},
                     "ASCII CBC",
                     kTag + kCheckBlock,
                     false},
        RoundTripRow{"ScrambledName", {"--scramble-names"}, "BINARY", kTag + kCheckBlock, true}),
    RowName());

// ---- Files passed over ---------------------------------------------------

TEST_F(CliTest, BatchPassesOverFilesNotInTheWantedStateAndSaysWhy) {
    const std::string password = PasswordFile("pw");
    // The name is already lower case, so encryption leaves it unchanged and the same path can be
    // used for the later checks. Most tests here rely on this.
    const std::string encrypted = dir.Write("enc.txt", "already done");
    // Chained on purpose, while the batch below is not: the skip line must report the format found
    // in the file, not the one the batch would have used.
    ASSERT_EQ(Run({"encrypt", "--chain", "--password-file", password, encrypted}).status, 0);
    const std::string encryptedBytes = ReadAll(encrypted);
    const std::string plain = dir.Write("plain.txt", "to do");
    const std::string missing = dir.File("missing.txt");
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    // The one file that can be encrypted sits between ones that cannot, which shows that a skip
    // neither ends the batch nor disturbs the order of the output lines. Skips go to standard
    // output and leave standard error empty, yet they still make the status 1.
    const CliRun run =
        Run({"encrypt", "--password-file", password, encrypted, plain, missing, folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, encrypted + ": skipped, already encrypted (BINARY CBC)\n" +  //
                           plain + ": encrypted as " + plain + "\n" +               //
                           missing + ": skipped, no such file\n" +                  //
                           folder + ": skipped, not a regular file\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadAll(encrypted), encryptedBytes);
    // Detecting the chained file must not carry its chaining over to the next.
    EXPECT_EQ(Run({"info", plain}).out,
              plain + "\t" + std::to_string(SizeOf(plain)) + "\tBINARY\n");

    const std::string other = dir.Write("other.txt", "never encrypted");
    // One decrypt run handles an unchained and a chained file together, so the format has to be
    // settled for each file separately.
    const CliRun back = Run({"decrypt", "--password-file", password, other, plain, encrypted});
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.out, other + ": skipped, not encrypted\n" +          //
                            plain + ": decrypted as " + plain + "\n" +  //
                            encrypted + ": decrypted as " + encrypted + "\n");
    EXPECT_EQ(ReadAll(plain), "to do");
    EXPECT_EQ(ReadAll(encrypted), "already done");
    EXPECT_EQ(ReadAll(other), "never encrypted");
}

TEST_F(CliTest, AllWellExitsZero) {
    const std::string password = PasswordFile("pw");
    const std::string a = dir.Write("a.txt", "one");
    const std::string b = dir.Write("b.txt", "two");
    const CliRun run = Run({"encrypt", "--password-file", password, a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, a + ": encrypted as " + a + "\n" + b + ": encrypted as " + b + "\n");
}

TEST_F(CliTest, WrongPasswordIsRefusedWithTheCoresMessageAndTheBatchGoesOn) {
    const std::string right = PasswordFile("right", "right");
    const std::string wrong = PasswordFile("wrong", "wrong");
    const std::string a = dir.Write("a.txt", "first file");
    const std::string b = dir.Write("b.txt", "second file");
    ASSERT_EQ(Run({"encrypt", "--password-file", right, a}).status, 0);
    ASSERT_EQ(Run({"encrypt", "--password-file", wrong, b}).status, 0);
    const std::string bBytes = ReadAll(b);

    // The file with the other password comes first, so the success of the second one proves that
    // the batch went on after the refusal.
    const CliRun run = Run({"decrypt", "--password-file", right, b, a});
    EXPECT_EQ(run.status, 1);
    // A refusal is reported twice with the same reason: as a full sentence on standard error and
    // as the file's own line on standard output.
    EXPECT_EQ(run.err,
              b + " was skipped. You have provided an incorrect password for this file.\n");
    EXPECT_EQ(run.out, b + ": refused: You have provided an incorrect password for this file.\n" +
                           a + ": decrypted as " + a + "\n");
    // A refused file must keep its encrypted bytes exactly, otherwise the right password could no
    // longer open it.
    EXPECT_EQ(ReadAll(b), bBytes);
    EXPECT_EQ(ReadAll(a), "first file");
}

TEST_F(CliTest, RenameNeverReplacesAnExistingFile) {
    const std::string password = PasswordFile("pw");
    // The two names differ only in case, so this needs a file system that tells case apart.
    // Lower-casing the first name then collides with the second.
    const std::string upper = dir.Write("Report.TXT", "the report");
    const std::string lower = dir.Write("report.txt", "someone else's file");

    const CliRun run = Run({"encrypt", "--password-file", password, upper});
    EXPECT_EQ(run.status, 1);
    // The encryption stands even though the rename fails: the file keeps its old name, info shows
    // it as encrypted, and the status is 1 so that the leftover name is noticed.
    EXPECT_EQ(run.out, upper + ": encrypted, but not renamed to " + lower + ": File exists\n");
    EXPECT_EQ(ReadAll(lower), "someone else's file");
    EXPECT_EQ(Run({"info", upper}).out,
              upper + "\t" + std::to_string(SizeOf(upper)) + "\tBINARY\n");
}

// ---- Key files -----------------------------------------------------------

struct MaskRow {
    const char* name;
    // Supplied through --password-file next to the key file. An empty mask is allowed there, but
    // without a key file it is a usage error.
    std::string mask;
};

class KeyFileRoundTrip : public CliTest, public ::testing::WithParamInterface<MaskRow> {};

TEST_P(KeyFileRoundTrip, NeedsTheKeyFileAndTheSameMask) {
    const std::string key = keys.Write("key.bin", RandomBytes(5000, 3));
    // The newline is written even for the empty mask, so a password file holding just a line end
    // has to count as an empty password.
    const std::string mask = PasswordFile(GetParam().mask + "\n", "mask");
    // One character longer than the right mask, so it differs in both rows: "x" against the empty
    // mask and "maskx" against "mask".
    const std::string otherMask = PasswordFile(GetParam().mask + "x\n", "other-mask");
    const std::string content = RandomBytes(1000, 11);
    const std::string path = dir.Write("data.bin", content);

    const CliRun encrypted = Run({"encrypt", "--key-file", key, "--password-file", mask, path});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // 1000 + 21 + 11 + 57 = 1089 bytes; the name is lower case already, so the file is still found
    // under its first path.
    EXPECT_EQ(SizeOf(path), 1000 + kTag + kCheckBlock + kImportBlock);
    EXPECT_EQ(Run({"info", path}).out,
              path + "\t" + std::to_string(SizeOf(path)) + "\tBINARY IMPORT\n");
    const std::string stored = ReadAll(path);

    // The outcome depends on the mask. An empty one leaves nothing to decrypt with, so the command
    // line itself is rejected with status 2; a typed one is a valid password, so the run gets as
    // far as the file and skips it with status 1.
    const CliRun noKey = Run({"decrypt", "--password-file", mask, path});
    if (GetParam().mask.empty()) {
        EXPECT_EQ(noKey.status, 2) << "an empty password without a key file is a usage error";
    } else {
        EXPECT_EQ(noKey.status, 1);
        EXPECT_EQ(noKey.err, path + " was skipped. File was encrypted with Imported Key.\n");
    }
    const CliRun badMask = Run({"decrypt", "--key-file", key, "--password-file", otherMask, path});
    EXPECT_EQ(badMask.status, 1);
    EXPECT_THAT(badMask.err, HasSubstr("incorrect password"));
    // Compared after both failed attempts, so neither the missing key file nor the wrong mask may
    // have altered a byte.
    EXPECT_EQ(ReadAll(path), stored);

    const CliRun decrypted = Run({"decrypt", "--key-file", key, "--password-file", mask, path});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(ReadAll(path), content);
}

INSTANTIATE_TEST_SUITE_P(Masks, KeyFileRoundTrip,
                         ::testing::Values(MaskRow{"EmptyMask", ""}, MaskRow{"TypedMask", "mask"}),
                         RowName());

// Files of one batch are encrypted side by side, each on a copy of the
// session; every one must still draw key-file positions of its own, or many
// would share one key.
TEST_F(CliTest, EachFileOfABatchDrawsItsOwnKeyFilePositions) {
    const std::string key = keys.Write("key.bin", RandomBytes(20000, 3));
    const std::string mask = PasswordFile("\n", "mask");
    std::vector<std::string> args = {"encrypt", "--key-file", key, "--password-file", mask};
    std::vector<std::string> paths;
    // Each file gets its own seed, 100 to 299, so a mix-up of contents between files handled at
    // the same time would show in the final comparison.
    for (int k = 0; k < 200; ++k) {
        paths.push_back(dir.Write("f" + std::to_string(k),
                                  RandomBytes(300, static_cast<std::uint32_t>(100 + k))));
        args.push_back(paths.back());
    }
    const CliRun encrypted = Run(args);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    std::set<std::string> sequences;
    for (const std::string& path : paths) {
        const std::string stored = ReadAll(path);
        ASSERT_EQ(static_cast<std::int64_t>(stored.size()),
                  300 + kTag + kCheckBlock + kImportBlock);
        // The index sequence comes just before the check block.
        sequences.insert(stored.substr(stored.size() - kTag - kCheckBlock - 56, 56));
    }
    EXPECT_EQ(sequences.size(), paths.size());

    // The names did not change, so the same argument list serves for decryption once the command
    // word is replaced.
    args[0] = "decrypt";
    const CliRun decrypted = Run(args);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    for (int k = 0; k < 200; ++k) {
        EXPECT_EQ(ReadAll(paths[static_cast<std::size_t>(k)]),
                  RandomBytes(300, static_cast<std::uint32_t>(100 + k)));
    }
}

TEST_F(CliTest, TheKeyFileItselfIsRefusedAndTheOthersGoOn) {
    // Written to the same directory as the files to encrypt, since here the key file is itself one
    // of the batch.
    const std::string key = dir.Write("key.bin", RandomBytes(4000, 5));
    const std::string other = dir.Write("other.txt", "other file");
    const std::string mask = PasswordFile("");
    // Others around it are taken side by side, each reading the key file.
    std::vector<std::string> args = {"encrypt", "--key-file", key,  "--password-file",
                                     mask,      key,          other};
    std::vector<std::string> more;
    for (int k = 0; k < 40; ++k) more.push_back(dir.Write("more" + std::to_string(k), "more"));
    // Index 5 is the first file argument, after the command and two option pairs. Twenty files go
    // in front of the key file and twenty behind the last one, so the refusal falls in the middle
    // of the work.
    args.insert(args.begin() + 5, more.begin(), more.begin() + 20);
    args.insert(args.end(), more.begin() + 20, more.end());

    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 1);
    for (const std::string& path : more) {
        EXPECT_THAT(run.out, HasSubstr(path + ": encrypted as " + path + "\n"));
    }
    // Had the key file been encrypted, the files already encrypted with it could no longer be
    // opened.
    EXPECT_EQ(ReadAll(key), RandomBytes(4000, 5));
    // What the file's line gives as the reason is the core's own message.
    const std::string lead = key + ": refused: ";
    // The reason is cut out of the output, from the end of the lead to the next newline, so the
    // test does not fix its wording. Standard error must then hold that one message and nothing
    // else.
    const std::size_t at = run.out.find(lead);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::size_t from = at + lead.size();
    const std::string reason = run.out.substr(from, run.out.find('\n', from) - from);
    EXPECT_EQ(run.err, key + " was skipped. " + reason + "\n");
    EXPECT_THAT(run.out, HasSubstr(other + ": encrypted as " + other + "\n"));
}

// ---- Settings file -------------------------------------------------------

struct SettingsRow {
    const char* name;
    // A missing file and an empty one are different cases: the first gives the program's defaults,
    // the second turns every choice off.
    std::optional<std::string> settingsFile;  // nullopt: no file at all
    std::vector<std::string> options;
    const char* shownFormat;
    std::int64_t trailerBytes;
    bool scrambled;
};

class SettingsDefaults : public CliTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(SettingsDefaults, OptionsNotGivenComeFromTheSettingsFile) {
    const SettingsRow& row = GetParam();
    if (row.settingsFile) WriteSettings(*row.settingsFile);
    const std::string content = "Quarterly figures 2024\r\n";
    const std::string path = dir.Write("Figures.CSV", content);
    const std::string password = PasswordFile("pw");

    const CliRun run =
        Run(Join(Join({"encrypt"}, row.options), {"--password-file", password, path}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string newName = NewNameIn(run.out, path);
    if (row.scrambled) {
        EXPECT_THAT(newName, StartsWith(dir.path() + "/{FE}"));
    } else {
        EXPECT_EQ(newName, dir.File("figures.csv"));
    }
    EXPECT_EQ(SizeOf(newName), static_cast<std::int64_t>(content.size()) + row.trailerBytes);
    EXPECT_EQ(Run({"info", newName}).out,
              newName + "\t" + std::to_string(SizeOf(newName)) + "\t" + row.shownFormat + "\n");
    // The command line reads the settings; it never writes them.
    EXPECT_EQ(Exists(settingsPath), row.settingsFile.has_value());

    ASSERT_EQ(Run({"decrypt", "--password-file", password, newName}).status, 0);
    EXPECT_EQ(ReadAll(dir.File("figures.csv")), content);
}

// Bytes: engine, menuOnly, alwaysOnTop, showEditor, chaining, processAll,
// appendChecksum, adminRequired, scrambleNames.
const std::string kTextChainedNoCheckScrambled("\x01\x00\x00\x01\x01\x01\x00\x00\x01", 9);

// Bytes absent from a short file count as off, not as the default: the one-byte and empty files
// lose the check block (21 bytes added), while the missing file keeps it (32). In the eleven-byte
// row the first nine bytes give engine 2, chaining and checksum on and scrambling off, and the
// last two have no effect. The override row gives the opposite of the stored engine, chaining,
// checksum and naming choices.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDefaults,
    ::testing::Values(
        SettingsRow{"NoFileMeansDefaults", std::nullopt, {}, "BINARY", kTag + kCheckBlock, false},
        SettingsRow{
            "StoredChoicesApply", kTextChainedNoCheckScrambled, {}, "ASCII CBC", kTag, true},
        SettingsRow{"OptionsOverrideStoredChoices",
                    kTextChainedNoCheckScrambled,
                    {"--engine", "binary", "--no-chain", "--checksum", "--preserve-names"},
                    "BINARY",
                    kTag + kCheckBlock,
                    false},
        SettingsRow{"ShortFileLeavesTheRestOff", std::string("\x03", 1), {}, "ASCII", kTag, false},
        SettingsRow{"EmptyFileLeavesEverythingOff", std::string(), {}, "BINARY", kTag, false},
        SettingsRow{"LongerFileUsesNineBytes",
                    std::string("\x02\x00\x00\x01\x01\x01\x01\x00\x00\x01\x01", 11),
                    {},
                    "BINARY CBC",
                    kTag + kCheckBlock,
                    false}),
    RowName());

// ---- Input/output failures -----------------------------------------------

TEST_F(CliTest, UnreadableSettingsFileStopsBeforeAnythingIsAsked) {
    ASSERT_EQ(mkdir(settingsPath.c_str(), 0700), 0);  // reading a directory fails
    const std::string path = dir.Write("a.txt", "untouched");

    // No --password-file is given, so a run that got past the settings would have to ask for a
    // password. The empty prompt list shows that the settings are read first.
    const CliRun run = Run({"encrypt", path});
    EXPECT_EQ(run.status, 3);
    EXPECT_THAT(run.err, StartsWith("tarnwheel-cli encrypt: "));
    EXPECT_THAT(run.err, HasSubstr(settingsPath));
    EXPECT_TRUE(terminal.prompts.empty());
    EXPECT_EQ(ReadAll(path), "untouched");
}

TEST_F(CliTest, FileErrorEndsTheBatchAndEveryFileDoneIsSaid) {
    tw::test::TempDir readOnly;
    std::string reason;
    // Mounting may not be permitted where the tests run, so a failure here or at the remount skips
    // the test with the reason and does not fail it.
    if (!readOnly.MountTmpfs(1 << 20, &reason)) GTEST_SKIP() << reason;
    // Written before the remount, as nothing can be stored there afterwards.
    const std::string locked = readOnly.Write("b.txt", "on a read-only disk");
    if (!readOnly.RemountReadOnly(true, &reason)) GTEST_SKIP() << reason;
    const std::string first = dir.Write("a.txt", "first");
    const std::string last = dir.Write("c.txt", "last");
    const std::string password = PasswordFile("pw");

    std::vector<std::string> args = {"encrypt", "--password-file", password, first, locked, last};
    // Files after the failure are begun only while it was being worked on,
    // beside it; whatever was done is said, and nothing else is touched.
    std::vector<std::string> later;
    for (int k = 0; k < 100; ++k) {
        later.push_back(dir.Write("later" + std::to_string(k), "later"));
        args.push_back(later.back());
    }
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_THAT(run.out, StartsWith(first + ": encrypted as " + first + "\n"));
    EXPECT_THAT(run.err, StartsWith("tarnwheel-cli encrypt: "));
    EXPECT_THAT(run.err, HasSubstr(locked));
    EXPECT_EQ(ReadAll(locked), "on a read-only disk");
    EXPECT_NE(ReadAll(first), "first");
    // The file right after the locked one belongs to the same group: it too may or may not have
    // been begun when the failure struck.
    later.insert(later.begin(), last);
    std::size_t untouched = 0;
    for (const std::string& path : later) {
        const bool said = run.out.find(path + ": encrypted as " + path + "\n") != std::string::npos;
        // Holds in both directions: a changed file must have its output line, and a file with a
        // line must have changed. Which files fall on which side depends on timing, so the test
        // does not fix it.
        EXPECT_EQ(ReadAll(path) != (path == last ? "last" : "later"), said) << path;
        untouched += said ? 0 : 1;
    }
    // With 101 files behind the failing one, at least one must be left alone, or the batch did not
    // stop.
    EXPECT_GT(untouched, 0u) << "the batch went on after the failure";
}

TEST_F(CliTest, AFileUnderThreeNamesIsEncryptedOnceAndTheListKeepsItsOrder) {
    const std::string password = PasswordFile("pw");
    std::vector<std::string> args = {"encrypt", "--password-file", password};
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) names.push_back(dir.Write("f" + std::to_string(k), "text"));
    const std::string hard = dir.File("hard");
    ASSERT_EQ(::link(names[3].c_str(), hard.c_str()), 0);
    const std::string symbolic = dir.File("symbolic");
    ASSERT_EQ(::symlink(names[3].c_str(), symbolic.c_str()), 0);
    // Index 3 comes before both insertion points, so names[3] is still the original file. The
    // symbolic link ends up at 10 and the hard link at 20, both after the name under which the
    // file is encrypted.
    names.insert(names.begin() + 10, symbolic);
    names.insert(names.begin() + 20, hard);
    args.insert(args.end(), names.begin(), names.end());

    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 1) << run.err;  // the second and third times are passed over
    std::string expected;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k == 10 || k == 20) {
            expected += names[k] + ": skipped, already encrypted (BINARY)\n";
        } else {
            expected += names[k] + ": encrypted as " + names[k] + "\n";
        }
    }
    EXPECT_EQ(run.out, expected);
    // Decrypting through the hard link and reading through the first name shows that both still
    // lead to the same file. Had encryption put a new file in place of the old one, the link would
    // have kept the plain text and been skipped.
    const CliRun back = Run({"decrypt", "--password-file", password, hard});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadAll(names[3]), "text");
}

// Thousands of small files: the batch keeps each one locked, with its entry
// in the shared log, until all are flushed, and then lets go of them in parts
// side by side. Every file is let go of (none stays locked) and every entry
// dropped, and the files come back whole.
TEST_F(CliTest, ABatchOfThousandsOfSmallFilesLetsGoOfEveryFileAndEntry) {
    const std::string password = PasswordFile("pw");
    std::vector<std::string> names;
    for (int k = 0; k < 3000; ++k) {
        names.push_back(dir.Write("f" + std::to_string(k), "small file " + std::to_string(k)));
    }
    // Returns how many files could not be locked, so zero means that all are free. A flock lock
    // belongs to one opening of the file, so this fresh open conflicts even with a lock held by
    // the same process, and LOCK_NB makes the conflict an error and not a wait. A file that cannot
    // be opened is counted too, and closing the descriptor drops the lock taken for the test.
    const auto everyFileFree = [&names] {
        std::size_t locked = 0;
        for (const std::string& name : names) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ++locked;
            if (fd >= 0) ::close(fd);
        }
        return locked;
    };
    // Counts regular files at any depth and ignores directories, which may stay. The journal
    // directory itself must exist after a run, since the iterator throws if it cannot open it.
    const auto journalLeft = [this] {
        std::size_t left = 0;
        for (const auto& item :
             std::filesystem::recursive_directory_iterator(keys.File("journal"))) {
            left += item.is_regular_file() ? 1u : 0u;
        }
        return left;
    };
    // The order matters: decrypt works on what encrypt left behind under the same names. Locks and
    // journal entries are checked after each command, so a leftover is traced to the run that
    // caused it.
    for (const char* command : {"encrypt", "decrypt"}) {
        std::vector<std::string> args = {command, "--password-file", password};
        args.insert(args.end(), names.begin(), names.end());
        const CliRun run = Run(args);
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_EQ(everyFileFree(), 0u) << command;
        EXPECT_EQ(journalLeft(), 0u) << command;
    }
    // Checks a sample of eleven files, numbers 0, 299 and so on up to 2990, spread over the whole
    // list. Each holds its own number, so swapped contents would be noticed.
    for (int k = 0; k < 3000; k += 299) {
        EXPECT_EQ(ReadAll(names[static_cast<std::size_t>(k)]), "small file " + std::to_string(k));
    }
}

}  // namespace
}  // namespace tw::cli::test
