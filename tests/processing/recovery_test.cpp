#include "processing/recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cipher/file_engine.h"
#include "cipher/key_schedule.h"
#include "cipher/lasting_batch.h"
#include "files/file_error.h"
#include "processing/file_step.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;
using ::testing::HasSubstr;

constexpr const char* kPassword = "recovery test";

// Stops the work at a block boundary, the way a kill would, leaving the file
// and the journal as the writes so far made them.
struct StopAt : desktop::Progress {
    explicit StopAt(int n) : at(n) {}
    void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
        if (++calls == at) throw Stopped{};
    }
    void FileFinished(const std::string&) override {}
    struct Stopped {};
    int at;
    int calls = 0;
};

class RecoveryTest : public ::testing::Test {
  protected:
    RecoveryTest() {
        session_.settings = SettingsRecord::Defaults();
        session_.journal.emplace(dir_.File("journal"));
        session_.pacing.pagesPerWindow = 4;
        session_.pacing.windowsPerCheckpoint = 3;
        session_.pacing.blockSize = 4096;
        original_ = test::RandomBytes(300 * 1024 + 5, 21);
        path_ = dir_.Write("data.bin", original_);
    }

    void Arm(const char* operation, const std::string& password = kPassword) {
        session_.context.operation = operation;
        session_.context.useKeyFile = false;
        session_.context.password = password;
        session_.context.chained = true;
    }

    // Runs the step and stops it at the nth report of progress.
    void RunStoppedAt(const char* operation, int n) {
        Arm(operation);
        StopAt stop(n);
        session_.progress = &stop;
        EXPECT_THROW(ProcessListedFile(session_, path_), StopAt::Stopped);
        session_.progress = nullptr;
    }

    std::string Completed(const char* operation, const std::string& input) {
        TempDir other;
        const std::string copy = other.Write("data.bin", input);
        Session s;
        s.settings = SettingsRecord::Defaults();
        s.context.operation = operation;
        s.context.password = kPassword;
        s.context.chained = true;
        ProcessListedFile(s, copy);
        return ReadAll(copy);
    }

    InterruptedFile TheOnlyEntry() {
        const InterruptedLookup found = FindInterruptedFiles(*session_.journal, {});
        EXPECT_EQ(found.files.size(), 1u);
        return found.files.empty() ? InterruptedFile{} : found.files[0];
    }

    RecoveryOutcome Recover(RecoveryChoice choice, const std::string& password = kPassword) {
        session_.context.password = password;
        session_.context.useKeyFile = false;
        return RecoverFile(session_, TheOnlyEntry(), choice);
    }

    // Recovers the only file in the journal: finished it is as after, rolled
    // back as before, and the journal is empty.
    void RecoverAndExpect(RecoveryChoice choice, const std::string& before,
                          const std::string& after) {
        const RecoveryOutcome done = Recover(choice);
        if (choice == RecoveryChoice::Finish) {
            EXPECT_EQ(done.result, RecoveryResult::Finished) << done.message;
            EXPECT_TRUE(ReadAll(path_) == after);
        } else {
            EXPECT_EQ(done.result, RecoveryResult::RolledBack) << done.message;
            EXPECT_TRUE(ReadAll(path_) == before);
        }
        EXPECT_TRUE(session_.journal->List().empty());
    }

    TempDir dir_;
    Session session_;
    std::string original_;
    std::string path_;
};

TEST_F(RecoveryTest, FinishesOrRollsBackAnInterruptedEncryption) {
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    for (const RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::RollBack}) {
        WriteAll(path_, original_);
        RunStoppedAt(kOperationEncrypt, 30);
        const InterruptedFile entry = TheOnlyEntry();
        EXPECT_THAT(DescribeInterruption(entry), HasSubstr("was left half encrypted"));
        const RecoveryOutcome done = Recover(choice);
        if (choice == RecoveryChoice::Finish) {
            EXPECT_EQ(done.result, RecoveryResult::Finished) << done.message;
            EXPECT_TRUE(ReadAll(path_) == encrypted);
        } else {
            EXPECT_EQ(done.result, RecoveryResult::RolledBack) << done.message;
            EXPECT_TRUE(ReadAll(path_) == original_);
        }
        EXPECT_TRUE(session_.journal->List().empty());
    }
}

// A power cut can tear a page: some of its sectors new, the others old. The
// hashes tell which mixture it is, and the page is finished or undone whole.
TEST_F(RecoveryTest, SettlesAPageTornSectorBySector) {
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    for (const RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::RollBack}) {
        WriteAll(path_, original_);
        RunStoppedAt(kOperationEncrypt, 10);
        const InterruptedFile entry = TheOnlyEntry();
        ASSERT_FALSE(entry.entry.windows.empty());
        // Sectors 1, 2 and 5 of the last window's second page go back to old.
        const JournalWindow& w = entry.entry.windows.back();
        const auto page = static_cast<std::size_t>(w.start) + kJournalPageSize;
        std::string torn = ReadAll(path_);
        for (std::size_t sector : {1u, 2u, 5u}) {
            const std::size_t at = page + sector * kJournalSectorSize;
            torn.replace(at, kJournalSectorSize, original_.substr(at, kJournalSectorSize));
        }
        WriteAll(path_, torn);
        const RecoveryOutcome done = Recover(choice);
        EXPECT_NE(done.result, RecoveryResult::LeftAlone) << done.message;
        EXPECT_TRUE(ReadAll(path_) == (choice == RecoveryChoice::Finish ? encrypted : original_));
    }
}

TEST_F(RecoveryTest, APageNeitherOldNorNewIsNamedAndTheEntryKept) {
    RunStoppedAt(kOperationEncrypt, 10);
    const InterruptedFile entry = TheOnlyEntry();
    const JournalWindow& w = entry.entry.windows.back();
    std::string damaged = ReadAll(path_);
    damaged.replace(static_cast<std::size_t>(w.start) + 100, 8, "garbage!");
    WriteAll(path_, damaged);
    try {
        Recover(RecoveryChoice::Finish);
        ADD_FAILURE() << "a page in doubt was settled";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("are neither as they were nor as this work makes them"));
        EXPECT_THAT(e.what(), HasSubstr("bytes " + std::to_string(w.start) + " to " +
                                        std::to_string(w.start + 4095)));
    }
    EXPECT_EQ(session_.journal->List().size(), 1u);
}

TEST_F(RecoveryTest, DecryptionIsFinishedNotDecipheredTwice) {
    Arm(kOperationEncrypt);
    ASSERT_EQ(ProcessListedFile(session_, path_).kind, FileOutcome::Kind::Done);
    const std::string encrypted = ReadAll(path_);
    for (const RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::RollBack}) {
        WriteAll(path_, encrypted);
        RunStoppedAt(kOperationDecrypt, 25);
        Arm(kOperationDecrypt);
        const FileOutcome again = ProcessListedFile(session_, path_);
        EXPECT_EQ(again.kind, FileOutcome::Kind::Interrupted);
        EXPECT_THAT(again.refusal.message, HasSubstr("was left half decrypted"));
        Recover(choice);
        EXPECT_TRUE(ReadAll(path_) == (choice == RecoveryChoice::Finish ? original_ : encrypted));
    }
}

TEST_F(RecoveryTest, AWrongPasswordIsRefusedWithNothingChanged) {
    RunStoppedAt(kOperationEncrypt, 30);
    const std::string half = ReadAll(path_);
    const RecoveryOutcome refused = Recover(RecoveryChoice::Finish, "not the password");
    EXPECT_EQ(refused.result, RecoveryResult::Refused);
    EXPECT_THAT(refused.message,
                HasSubstr("You have provided an incorrect password for this file."));
    EXPECT_TRUE(ReadAll(path_) == half);
    EXPECT_EQ(session_.journal->List().size(), 1u);
}

// With no check value stored, the journal's own key check still refuses.
TEST_F(RecoveryTest, AWrongPasswordIsRefusedWithoutACheckValueToo) {
    session_.settings.appendChecksum = 0;
    RunStoppedAt(kOperationEncrypt, 30);
    EXPECT_TRUE(TheOnlyEntry().entry.checkString.empty());
    EXPECT_EQ(Recover(RecoveryChoice::Finish, "not the password").result, RecoveryResult::Refused);
}

struct Replaced {
    const char* name;
    void (*change)(const std::string& path);
    const char* message;
};

class RecoveryLeavesAlone : public RecoveryTest, public ::testing::WithParamInterface<Replaced> {};

TEST_P(RecoveryLeavesAlone, AFileThatIsNoLongerTheOneInTheEntry) {
    RunStoppedAt(kOperationEncrypt, 30);
    GetParam().change(path_);
    const std::string now = test::Exists(path_) ? ReadAll(path_) : "";
    const RecoveryOutcome left = Recover(RecoveryChoice::Finish);
    EXPECT_EQ(left.result, RecoveryResult::LeftAlone);
    EXPECT_THAT(left.message, HasSubstr(GetParam().message));
    if (test::Exists(path_)) {
        EXPECT_TRUE(ReadAll(path_) == now);
    }
    EXPECT_EQ(session_.journal->List().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RecoveryLeavesAlone,
    ::testing::Values(Replaced{"AnotherFileUnderTheName",
                               [](const std::string& path) {
                                   const std::string bytes = ReadAll(path);
                                   ::unlink(path.c_str());
                                   WriteAll(path, bytes);
                               },
                               "it is not the file whose encryption was interrupted"},
                      Replaced{"Gone", [](const std::string& path) { ::unlink(path.c_str()); },
                               "it cannot be found"},
                      Replaced{
                          "GrownSince",
                          [](const std::string& path) { WriteAll(path, ReadAll(path) + "more"); },
                          "something else has changed it since"}),
    [](const auto& row) { return std::string(row.param.name); });

// Killed once the data was done but before the rename: recovery only has
// the rename left to do.
TEST_F(RecoveryTest, AFinishedFileWaitingForItsNewNameIsRenamed) {
    session_.settings.scrambleNames = 1;
    Arm(kOperationEncrypt);
    session_.context.currentFile = path_;
    session_.context.encodingFormat = EncodingFormat::Binary;
    session_.schedule.params = BinaryParams;
    BuildKeySchedule(session_.schedule, session_.generator, kPassword);
    {
        PosixFile file = PosixFile::Open(path_, FileAccess::ReadWrite);
        auto record = EncodeFile(session_, file, false, EngineOptionsOf(session_));
        ASSERT_TRUE(record.has_value());
        // Dropped without Remove: the entry stays at its Done phase.
    }
    const InterruptedFile entry = TheOnlyEntry();
    EXPECT_EQ(entry.entry.phase, JournalPhase::Done);
    EXPECT_THAT(DescribeInterruption(entry), HasSubstr("given its new name"));
    const std::string encrypted = ReadAll(path_);
    const RecoveryOutcome done = Recover(RecoveryChoice::Finish);
    EXPECT_EQ(done.result, RecoveryResult::Finished);
    EXPECT_TRUE(done.renamed);
    EXPECT_THAT(done.newFullName, HasSubstr("{FE}"));
    EXPECT_TRUE(ReadAll(done.newFullName) == encrypted);
    EXPECT_TRUE(session_.journal->List().empty());
}

// Recovery may run from another folder (the desktop program at start-up):
// the entry names the file from the root even when the command was given a
// relative name.
TEST_F(RecoveryTest, TheEntryNamesTheFileFromTheRoot) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    const std::string absolute = path_;
    path_ = "data.bin";
    RunStoppedAt(kOperationEncrypt, 30);
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(TheOnlyEntry().path, absolute);
    path_ = absolute;
    EXPECT_EQ(Recover(RecoveryChoice::RollBack).result, RecoveryResult::RolledBack);
    EXPECT_TRUE(ReadAll(path_) == original_);
}

TEST_F(RecoveryTest, AKeyFileWorkNeedsItsKeyFile) {
    const std::string key = dir_.Write("key.bin", test::RandomBytes(128 * 30, 8));
    session_.context.operation = kOperationEncrypt;
    session_.context.useKeyFile = true;
    session_.context.keyFilePath = key;
    session_.context.keyMask = "mask";
    session_.context.password.clear();
    session_.context.chained = false;
    StopAt stop(30);
    session_.progress = &stop;
    EXPECT_THROW(ProcessListedFile(session_, path_), StopAt::Stopped);
    session_.progress = nullptr;

    session_.context.useKeyFile = false;
    session_.context.password = "mask";
    EXPECT_EQ(RecoverFile(session_, TheOnlyEntry(), RecoveryChoice::RollBack).result,
              RecoveryResult::Refused);

    session_.context.useKeyFile = true;
    session_.context.keyFilePath = key;
    session_.context.keyMask = "mask";
    session_.context.password = "mask";
    const RecoveryOutcome done = RecoverFile(session_, TheOnlyEntry(), RecoveryChoice::RollBack);
    EXPECT_EQ(done.result, RecoveryResult::RolledBack) << done.message;
    EXPECT_TRUE(ReadAll(path_) == original_);
}

// A batch that flushes its files at its end keeps each file's entry until
// then: the entry still names the windows, so whatever of the file reached the
// disk, recovery brings it to one form.
TEST_F(RecoveryTest, ABatchKeepsEachEntryUntilItsFilesAreFlushed) {
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    LastingBatch batch;
    session_.lastingBatch = &batch;
    Arm(kOperationEncrypt);
    EXPECT_EQ(ProcessListedFile(session_, path_).kind, FileOutcome::Kind::Done);
    EXPECT_TRUE(ReadAll(path_) == encrypted);
    const InterruptedFile held = TheOnlyEntry();
    EXPECT_EQ(held.entry.phase, JournalPhase::Data);
    EXPECT_FALSE(held.entry.windows.empty());
    EXPECT_EQ(batch.waiting(), 1u);

    // Named again in the same batch: the wait ends first, so the file is not
    // taken for an interrupted one.
    Arm(kOperationDecrypt);
    EXPECT_EQ(ProcessListedFile(session_, path_).kind, FileOutcome::Kind::Done);
    EXPECT_TRUE(ReadAll(path_) == original_);
    EXPECT_EQ(TheOnlyEntry().entry.encrypt, false);

    batch.MakeLasting();
    EXPECT_EQ(batch.waiting(), 0u);
    EXPECT_TRUE(session_.journal->List().empty());
    session_.lastingBatch = nullptr;
}

// Whether the batch keeps the file at path locked.
bool HeldAt(const LastingBatch& batch, const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && batch.HoldsFile(static_cast<std::uint64_t>(st.st_dev),
                                                             static_cast<std::uint64_t>(st.st_ino));
}

// A small file, done in one window, keeps its entry in the journal's shared
// log, which no other process reads: the batch keeps the file itself locked
// until the entry is dropped, and a second name for it in the same batch waits
// for that.
TEST_F(RecoveryTest, ASmallFileOfABatchStaysLockedUntilItsFilesAreFlushed) {
    session_.pacing = RunPacing{};
    const std::string link = dir_.File("link.bin");
    ASSERT_EQ(::link(path_.c_str(), link.c_str()), 0);
    LastingBatch batch;
    session_.lastingBatch = &batch;
    Arm(kOperationEncrypt);
    EXPECT_EQ(ProcessListedFile(session_, path_).kind, FileOutcome::Kind::Done);
    EXPECT_TRUE(session_.journal->List().empty());
    EXPECT_THROW(PosixFile::Open(path_, FileAccess::ReadOnly), FileError);
    EXPECT_TRUE(HeldAt(batch, link));

    Arm(kOperationDecrypt);
    EXPECT_EQ(ProcessListedFile(session_, link).kind, FileOutcome::Kind::Done);
    EXPECT_TRUE(ReadAll(path_) == original_);
    batch.MakeLasting();
    EXPECT_FALSE(HeldAt(batch, path_));
    EXPECT_NO_THROW(PosixFile::Open(path_, FileAccess::ReadOnly));
    EXPECT_TRUE(session_.journal->List().empty());
    std::size_t segments = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir_.File("journal/logs"))) {
        segments += item.path().extension() == ".twl";
    }
    EXPECT_EQ(segments, 0u) << "a segment whose entries are all dropped is deleted";
    session_.lastingBatch = nullptr;
}

struct BatchCrash {
    const char* name;
    bool decrypt;
    bool dataLost;  // what the run did not wait for never reached the disk
    RecoveryChoice choice;
};

class RecoveryAfterABatchCrash : public RecoveryTest,
                                 public ::testing::WithParamInterface<BatchCrash> {};

// The command died after writing the file and before the batch's flush.
TEST_P(RecoveryAfterABatchCrash, BringsTheFileToOneForm) {
    const BatchCrash& c = GetParam();
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    const std::string& before = c.decrypt ? encrypted : original_;
    const std::string& after = c.decrypt ? original_ : encrypted;
    WriteAll(path_, before);
    {
        LastingBatch batch;
        session_.lastingBatch = &batch;
        Arm(c.decrypt ? kOperationDecrypt : kOperationEncrypt);
        EXPECT_EQ(ProcessListedFile(session_, path_).kind, FileOutcome::Kind::Done);
        session_.lastingBatch = nullptr;
    }
    if (c.dataLost) {
        // Below the checkpoint the run waited for the disk; past it, the
        // open windows and the trailer may be lost.
        const auto checkpoint = static_cast<std::size_t>(TheOnlyEntry().entry.checkpoint);
        WriteAll(path_, after.substr(0, checkpoint) + before.substr(checkpoint));
    }

    RecoverAndExpect(c.choice, before, after);
}

INSTANTIATE_TEST_SUITE_P(
    WrittenNotFlushed, RecoveryAfterABatchCrash,
    ::testing::Values(BatchCrash{"EncryptWrittenFinished", false, false, RecoveryChoice::Finish},
                      BatchCrash{"EncryptLostFinished", false, true, RecoveryChoice::Finish},
                      BatchCrash{"EncryptWrittenRolledBack", false, false,
                                 RecoveryChoice::RollBack},
                      BatchCrash{"DecryptWrittenFinished", true, false, RecoveryChoice::Finish},
                      BatchCrash{"DecryptLostFinished", true, true, RecoveryChoice::Finish},
                      BatchCrash{"DecryptLostRolledBack", true, true, RecoveryChoice::RollBack}),
    [](const ::testing::TestParamInfo<BatchCrash>& row) { return std::string(row.param.name); });

struct RenamedCrash {
    const char* name;
    bool decrypt;
    RecoveryChoice choice;
};

class RecoveryAfterABatchRenamed : public RecoveryTest,
                                   public ::testing::WithParamInterface<RenamedCrash> {};

// A batch renames each file as soon as it is written, and flushes them all at
// its end: stopped in between, the journal names a file that has its new name
// already (here a scrambled one, which only the key can tell).
TEST_P(RecoveryAfterABatchRenamed, FindsTheFileUnderItsNewName) {
    const RenamedCrash& c = GetParam();
    session_.settings.scrambleNames = 1;
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    std::string start = dir_.Write("Notes.BIN", original_);
    if (c.decrypt) {
        Arm(kOperationEncrypt);
        const FileOutcome outcome = ProcessListedFile(session_, start);
        ASSERT_EQ(outcome.kind, FileOutcome::Kind::Done);
        start = outcome.renamed.newFullName;
    }
    const std::string before = ReadAll(start);
    std::string renamed;
    {
        LastingBatch batch;
        session_.lastingBatch = &batch;
        Arm(c.decrypt ? kOperationDecrypt : kOperationEncrypt);
        const FileOutcome outcome = ProcessListedFile(session_, start);
        session_.lastingBatch = nullptr;
        ASSERT_EQ(outcome.kind, FileOutcome::Kind::Done);
        renamed = outcome.renamed.newFullName;
    }
    ASSERT_NE(renamed, start);
    ASSERT_FALSE(test::Exists(start));
    // The options may have changed since; recovery goes by the work's own.
    session_.settings.scrambleNames = 0;

    const RecoveryOutcome done = Recover(c.choice);
    if (c.choice == RecoveryChoice::Finish) {
        EXPECT_EQ(done.result, RecoveryResult::Finished) << done.message;
        EXPECT_EQ(done.newFullName, renamed);
        EXPECT_TRUE(ReadAll(renamed) == (c.decrypt ? original_ : encrypted));
        EXPECT_FALSE(test::Exists(start));
    } else {
        EXPECT_EQ(done.result, RecoveryResult::RolledBack) << done.message;
        EXPECT_TRUE(ReadAll(start) == before);
        EXPECT_FALSE(test::Exists(renamed));
    }
    EXPECT_TRUE(session_.journal->List().empty());
    EXPECT_EQ(session_.settings.scrambleNames, 0);
}

INSTANTIATE_TEST_SUITE_P(
    RenamedNotFlushed, RecoveryAfterABatchRenamed,
    ::testing::Values(RenamedCrash{"EncryptFinished", false, RecoveryChoice::Finish},
                      RenamedCrash{"EncryptRolledBack", false, RecoveryChoice::RollBack},
                      RenamedCrash{"DecryptFinished", true, RecoveryChoice::Finish},
                      RenamedCrash{"DecryptRolledBack", true, RecoveryChoice::RollBack}),
    [](const ::testing::TestParamInfo<RenamedCrash>& row) { return std::string(row.param.name); });

class RecoveryAfterABatchKill : public RecoveryTest,
                                public ::testing::WithParamInterface<BatchCrash> {};

// The process died (no destructor ran) after writing a small file and before
// the batch's flush: its entry is in a segment of the shared log, which the
// next look at the journal turns into an entry file that recovery acts on.
TEST_P(RecoveryAfterABatchKill, BringsTheFileToOneForm) {
    const BatchCrash& c = GetParam();
    session_.pacing = RunPacing{};
    const std::string encrypted = Completed(kOperationEncrypt, original_);
    const std::string& before = c.decrypt ? encrypted : original_;
    const std::string& after = c.decrypt ? original_ : encrypted;
    WriteAll(path_, before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* batch = new LastingBatch;  // never flushed nor destroyed
        session_.lastingBatch = batch;
        Arm(c.decrypt ? kOperationDecrypt : kOperationEncrypt);
        const bool done = ProcessListedFile(session_, path_).kind == FileOutcome::Kind::Done;
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ReadAll(path_) == after);
    if (c.dataLost) WriteAll(path_, before);

    RecoverAndExpect(c.choice, before, after);
}

INSTANTIATE_TEST_SUITE_P(
    WrittenNotFlushed, RecoveryAfterABatchKill,
    ::testing::Values(BatchCrash{"EncryptWrittenFinished", false, false, RecoveryChoice::Finish},
                      BatchCrash{"EncryptLostFinished", false, true, RecoveryChoice::Finish},
                      BatchCrash{"EncryptWrittenRolledBack", false, false,
                                 RecoveryChoice::RollBack},
                      BatchCrash{"DecryptWrittenFinished", true, false, RecoveryChoice::Finish},
                      BatchCrash{"DecryptLostRolledBack", true, true, RecoveryChoice::RollBack}),
    [](const ::testing::TestParamInfo<BatchCrash>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tw
