// The fault table: each way a file could be lost or misreported while it is
// rewritten in place, and what the program does about it. Every row runs the
// fault for real and reports the outcome, the bytes lost (bytes of the file
// that neither the finished work nor the untouched original accounts for,
// once the program has done what it can) and the message the user sees.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "cli/application.h"
#include "files/file_error.h"
#include "processing/file_step.h"
#include "processing/recovery.h"
#include "processing/secure_delete.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/temp_dir.h"

namespace tw::cli::test {
namespace {

using tw::test::ReadAll;
using tw::test::TempDir;
using tw::test::WriteAll;
using Kind = FileOutcome::Kind;

// What a row observed.
struct Observation {
    std::string outcome;
    std::int64_t lost = 0;
    std::string message;
};

std::int64_t BytesLost(const std::string& got, const std::string& want) {
    std::int64_t lost = 0;
    const std::size_t common = std::min(got.size(), want.size());
    for (std::size_t k = 0; k < common; ++k) lost += got[k] != want[k];
    return lost + static_cast<std::int64_t>(std::max(got.size(), want.size()) - common);
}

// Stands in for SIGKILL at a block boundary: nothing after it runs, and the
// file is left as the writes so far made it (the kill test does the real
// thing, at any moment).
struct Killed {};

// Runs an action at the nth report of progress, while the engine works.
class FaultAt : public desktop::Progress {
  public:
    FaultAt(int at, std::function<void()> fault) : at_(at), fault_(std::move(fault)) {}
    void FileProgress(const std::string&, std::int64_t, std::int64_t) override {
        if (++calls_ == at_ && fault_) fault_();
    }
    void FileFinished(const std::string&) override {}

  private:
    int at_;
    int calls_ = 0;
    std::function<void()> fault_;
};

// A file, a session that journals beside its settings, and small windows so
// that a file of a few hundred kilobytes has many of them.
class FaultLab {
  public:
    FaultLab() {
        session.settings = SettingsRecord::Defaults();
        session.journal.emplace(dir.File("config/journal"));
        session.pacing.pagesPerWindow = 4;
        session.pacing.windowsPerCheckpoint = 2;
        session.pacing.blockSize = 4096;
        original = tw::test::RandomBytes(200 * 1024 + 77, 10);
        path = dir.Write("victim.bin", original);
    }

    FileOutcome Step(const char* operation, desktop::Progress* progress = nullptr) {
        session.context.operation = operation;
        session.context.useKeyFile = false;
        session.context.password = "fault table";
        session.context.chained = true;
        session.progress = progress;
        FileOutcome outcome = ProcessListedFile(session, path);
        session.progress = nullptr;
        return outcome;
    }

    // The bytes an uninterrupted run leaves, on a copy.
    std::string Reference(const char* operation, const std::string& input) {
        FaultLab other;
        WriteAll(other.path, input);
        other.Step(operation);
        return ReadAll(other.path);
    }

    RecoveryOutcome Recover(RecoveryChoice choice) {
        const InterruptedLookup found = FindInterruptedFiles(*session.journal, {path});
        if (found.files.size() != 1) return {};
        session.context.password = "fault table";
        session.context.useKeyFile = false;
        return RecoverFile(session, found.files[0], choice);
    }

    bool JournalNamesIt() { return !FindInterruptedFiles(*session.journal, {path}).files.empty(); }

    TempDir dir;
    Session session;
    std::string original;
    std::string path;
};

std::string Describe(Kind kind) {
    switch (kind) {
        case Kind::Missing:
            return "missing";
        case Kind::InWantedState:
            return "in the wanted state";
        case Kind::Refused:
            return "refused";
        case Kind::Done:
            return "done";
        case Kind::KeptName:
            return "kept its name";
        case Kind::Interrupted:
            return "refused, half processed";
    }
    return "?";
}

// Killed part-way; the next command of the same kind must not touch it;
// recovery then finishes it or rolls it back.
Observation KilledPartWay(const char* operation, RecoveryChoice choice) {
    FaultLab lab;
    std::string before = lab.original;
    if (std::string(operation) == kOperationDecrypt) {
        lab.Step(kOperationEncrypt);
        before = ReadAll(lab.path);
    }
    const std::string after = lab.Reference(operation, before);
    FaultAt kill(12, [] { throw Killed{}; });
    try {
        lab.Step(operation, &kill);
    } catch (const Killed&) {
    }
    Observation o;
    const FileOutcome again = lab.Step(operation);
    o.message = again.refusal.message;
    o.outcome = "next " + std::string(operation) + " " + Describe(again.kind);
    const RecoveryOutcome recovered = lab.Recover(choice);
    o.outcome += recovered.result == RecoveryResult::Finished     ? ", recovered: finished"
                 : recovered.result == RecoveryResult::RolledBack ? ", recovered: rolled back"
                                                                  : ", not recovered";
    o.lost = BytesLost(ReadAll(lab.path), choice == RecoveryChoice::Finish ? after : before);
    return o;
}

// Another program changes the file while it is encrypted. The command stops
// with the file as it is; once its size is back where the work left it,
// recovery rolls it back to the original with the other program's change.
Observation ChangedUnderUs(const std::function<void(FaultLab&, std::string&)>& change,
                           const std::function<void(FaultLab&)>& repair) {
    FaultLab lab;
    // The other program acts between two stretches, none of them being
    // written at the time.
    lab.session.pacing.writeBehind = false;
    std::string expected = lab.original;
    FaultAt fault(12, [&] { change(lab, expected); });
    Observation o;
    try {
        const FileOutcome outcome = lab.Step(kOperationEncrypt, &fault);
        o.outcome = "reported " + Describe(outcome.kind);
    } catch (const FileError& e) {
        o.outcome = "stopped with an error";
        o.message = e.what();
    }
    o.outcome += lab.JournalNamesIt() ? ", journal kept" : ", no journal entry";
    repair(lab);
    const RecoveryOutcome recovered = lab.Recover(RecoveryChoice::RollBack);
    o.outcome +=
        recovered.result == RecoveryResult::RolledBack ? ", rolled back" : ", not rolled back";
    o.lost = BytesLost(ReadAll(lab.path), expected);
    return o;
}

Observation Appender() {
    std::string appended = "12:00:01 a log line written by a program that ignores locks\n";
    return ChangedUnderUs(
        [&](FaultLab& lab, std::string&) {
            const int fd = ::open(lab.path.c_str(), O_WRONLY | O_APPEND);
            const ssize_t n = ::write(fd, appended.data(), appended.size());
            (void)n;
            ::close(fd);
        },
        // The appended line is the other program's; cut back, the file is
        // what the work had made of it.
        [&](FaultLab& lab) {
            ::truncate(lab.path.c_str(),
                       static_cast<off_t>(tw::test::SizeOf(lab.path) -
                                          static_cast<std::int64_t>(appended.size())));
        });
}

Observation WriterInPlace() {
    return ChangedUnderUs(
        [](FaultLab& lab, std::string& expected) {
            const std::string words = "INJECTED";
            const off_t at = static_cast<off_t>(lab.original.size() - 1000);
            const int fd = ::open(lab.path.c_str(), O_WRONLY);
            const ssize_t n = ::pwrite(fd, words.data(), words.size(), at);
            (void)n;
            ::close(fd);
            expected.replace(static_cast<std::size_t>(at), words.size(), words);
        },
        [](FaultLab&) {});
}

Observation Truncation() {
    std::int64_t withRoom = 0;
    return ChangedUnderUs(
        [&](FaultLab& lab, std::string& expected) {
            withRoom = tw::test::SizeOf(lab.path);
            const std::size_t cut = lab.original.size() * 3 / 4;
            ::truncate(lab.path.c_str(), static_cast<off_t>(cut));
            // What the other program cut is gone; Tarnwheel answers for the rest.
            expected = lab.original.substr(0, cut) + std::string(lab.original.size() - cut, '\0');
        },
        // Brought back to its length (the cut part as zeros), recovery can
        // restore what is left.
        [&](FaultLab& lab) { ::truncate(lab.path.c_str(), static_cast<off_t>(withRoom)); });
}

// Two runs on one file at once: detection and processing happen under one
// lock, so the second cannot take the file and nothing is enciphered twice.
Observation TwoRunsAtOnce() {
    FaultLab lab;
    const std::string once = lab.Reference(kOperationEncrypt, lab.original);
    Observation o;
    FaultAt second(3, [&] {
        Session other;
        other.settings = SettingsRecord::Defaults();
        other.context.operation = kOperationEncrypt;
        other.context.password = "fault table";
        try {
            ProcessListedFile(other, lab.path);
            o.message = "the second run went ahead";
        } catch (const FileError& e) {
            o.message = e.what();
        }
    });
    const FileOutcome first = lab.Step(kOperationEncrypt, &second);
    o.outcome = "first " + Describe(first.kind) + ", second refused";
    o.lost = BytesLost(ReadAll(lab.path), once);
    return o;
}

Observation ShorterKeyFile() {
    FaultLab lab;
    const std::string key = lab.dir.Write("key.bin", tw::test::RandomBytes(128 * 40, 3));
    lab.session.context.operation = kOperationEncrypt;
    lab.session.context.useKeyFile = true;
    lab.session.context.keyFilePath = key;
    lab.session.context.keyMask.clear();
    lab.session.context.password.clear();
    ProcessListedFile(lab.session, lab.path);
    const std::string encrypted = ReadAll(lab.path);
    // Positions count 128-byte blocks of the key file, so they lie below 40.
    ::truncate(key.c_str(), 4);
    lab.session.context.operation = kOperationDecrypt;
    const FileOutcome outcome = ProcessListedFile(lab.session, lab.path);
    return {Describe(outcome.kind), BytesLost(ReadAll(lab.path), encrypted),
            outcome.refusal.message};
}

Observation UndeletableFolder() {
    TempDir dir;
    const std::string folder = dir.File("logs");
    ::mkdir(folder.c_str(), 0700);
    const std::string path = dir.Write("logs/victim", "keep me whole");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        return {"(no file attributes here)", 0, ""};
    }
    int appendOnly = flags | FS_APPEND_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &appendOnly) != 0) {
        ::close(fd);
        return {"(cannot mark a folder append-only here)", 0, ""};
    }
    Observation o;
    Session session;
    try {
        SecureDelete(session, path);
        o.outcome = "destroyed";
    } catch (const FileError& e) {
        o.outcome = "refused";
        o.message = e.what();
    }
    o.lost = BytesLost(ReadAll(path), "keep me whole");
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    return o;
}

// The command line, in process.
struct Cli {
    CliRun Run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        Io io{in, out, err, terminal, keys.File("tarnwhl2.ini")};
        CliRun run;
        run.status = RunApplication(args, io);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    TempDir keys;
    FakeTerminal terminal;
};

Observation MacOfATextWithAMarker() {
    Cli cli;
    const std::string pw = cli.keys.Write("pw", "pw\n");
    const CliRun run = cli.Run({"mac", "--password-file", pw}, "see Begin MAC>>> below");
    return {
        "exit " + std::to_string(run.status) + (run.out.empty() ? ", nothing sealed" : ", sealed"),
        0, run.err};
}

Observation MacAfterTextNamingTheHeader() {
    Cli cli;
    const std::string pw = cli.keys.Write("pw", "pw\n");
    const CliRun sealed = cli.Run({"mac", "--password-file", pw}, "Pay Bob 100.");
    const CliRun run = cli.Run({"verify", "--password-file", pw},
                               "Re: your MAC authenticated order\r\n" + sealed.out);
    return {"exit " + std::to_string(run.status), 0, run.err};
}

Observation ControlCharactersInAName() {
    Cli cli;
    TempDir files;
    const std::string pw = cli.keys.Write("pw", "pw\n");
    const std::string path = files.Write("x\x1b[2J.txt", "text");
    const CliRun run = cli.Run({"encrypt", "--password-file", pw, path});
    return {run.out.find('\x1b') == std::string::npos ? "escaped" : "raw", 0, run.out};
}

Observation ContraryOptions() {
    Cli cli;
    const CliRun run = cli.Run({"encrypt", "--chain", "--no-chain", "FILE"});
    return {"exit " + std::to_string(run.status), 0, run.err};
}

struct FaultRow {
    std::string name;
    std::function<Observation()> run;
    std::string outcome;
    std::int64_t lost;
    std::string message;  // a part of it
};

void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultTable, OutcomeDataLostAndMessage) {
    const FaultRow& row = GetParam();
    const Observation seen = row.run();
    if (seen.outcome.front() == '(') GTEST_SKIP() << seen.outcome;
    std::printf("[ fault    ] %s | %s | %lld bytes lost | %s\n", row.name.c_str(),
                seen.outcome.c_str(), static_cast<long long>(seen.lost), seen.message.c_str());
    EXPECT_EQ(seen.outcome, row.outcome);
    EXPECT_EQ(seen.lost, row.lost);
    EXPECT_THAT(seen.message, ::testing::HasSubstr(row.message));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(
        FaultRow{"EncryptKilled",
                 [] { return KilledPartWay(kOperationEncrypt, RecoveryChoice::Finish); },
                 "next encrypt refused, half processed, recovered: finished", 0,
                 "was skipped. It was left half encrypted when the program was stopped"},
        FaultRow{"EncryptKilledRolledBack",
                 [] { return KilledPartWay(kOperationEncrypt, RecoveryChoice::RollBack); },
                 "next encrypt refused, half processed, recovered: rolled back", 0,
                 "It is not processed again until it is recovered."},
        FaultRow{"DecryptKilled",
                 [] { return KilledPartWay(kOperationDecrypt, RecoveryChoice::Finish); },
                 "next decrypt refused, half processed, recovered: finished", 0,
                 "It was left half decrypted when the program was stopped"},
        FaultRow{"DecryptKilledRolledBack",
                 [] { return KilledPartWay(kOperationDecrypt, RecoveryChoice::RollBack); },
                 "next decrypt refused, half processed, recovered: rolled back", 0,
                 "its trailer is in place"},
        FaultRow{"AppenderIgnoresTheLock", Appender,
                 "stopped with an error, journal kept, rolled back", 0,
                 "bytes while it was being read. It is left half encrypted."},
        FaultRow{"WriterInPlace", WriterInPlace, "stopped with an error, journal kept, rolled back",
                 0,
                 "its modification time moved while it was being read, so another program "
                 "wrote to it"},
        FaultRow{"TruncatedMidFile", Truncation, "stopped with an error, journal kept, rolled back",
                 0, "once it is"},
        FaultRow{"TwoRunsAtOnce", TwoRunsAtOnce, "first done, second refused", 0,
                 "It is in use by another program."},
        FaultRow{"KeyFileGrewShorter", ShorterKeyFile, "refused", 0,
                 "is shorter than when this file was encrypted."},
        FaultRow{"DestroyCannotDelete", UndeletableFolder, "refused", 0,
                 "was not destroyed: it could not be deleted afterwards"},
        FaultRow{"MacTextHoldsAMarker", MacOfATextWithAMarker, "exit 1, nothing sealed", 0,
                 "could never be verified"},
        FaultRow{"MacAfterTextNamingTheHeader", MacAfterTextNamingTheHeader, "exit 0", 0,
                 "MAC comparison identical. Message Authenticated."},
        FaultRow{"ControlCharactersInAName", ControlCharactersInAName, "escaped", 0,
                 "x\\x1b[2J.txt: encrypted as"},
        FaultRow{"ContraryOptions", ContraryOptions, "exit 2", 0,
                 "options --chain and --no-chain contradict each other"}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return row.param.name; });

}  // namespace
}  // namespace tw::cli::test

namespace tw::cli::test {
namespace {

// A window larger than what is held in memory is hashed ahead and read again
// stretch by stretch, each stretch's halves transformed at once. A program
// that writes into a hashed stretch and puts the modification time back is
// caught when the stretch is read again, in either half: the stretch is not
// written, and the error says what happened.
// Another program's write of words at `at` that puts the file's
// modification time back as it was, so that only the bytes tell.
void WriteHidingTheTime(const std::string& path, off_t at, const std::string& words) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, words.data(), words.size(), at), static_cast<ssize_t>(words.size()));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

struct HiddenWrite {
    const char* name;
    int page;  // of the window's fourth stretch, pages 12 to 15
};

class FaultTableHashedAhead : public ::testing::TestWithParam<HiddenWrite> {};

TEST_P(FaultTableHashedAhead, AHiddenWriteIntoAHashedStretchStopsTheRunBeforeItIsWritten) {
    FaultLab lab;
    lab.session.pacing.pagesPerWindow = 16;  // 64 KiB windows
    lab.session.pacing.pagesPerChunk = 4;    // written 16 KiB at a time
    lab.session.pacing.writeBehind = false;  // and none while the other program acts
    const std::string words = "HIDDEN WRITE";
    const off_t at = GetParam().page * 4096 + 100;
    FaultAt fault(12, [&] {  // once three stretches are written
        WriteHidingTheTime(lab.path, at, words);
    });
    try {
        lab.Step(kOperationEncrypt, &fault);
        ADD_FAILURE() << "the run went on over a stretch that changed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("its bytes changed while it was being read"));
    }
    std::string expected = lab.original.substr(12 * 4096, 4 * 4096);
    expected.replace(static_cast<std::size_t>(at) - 12 * 4096, words.size(), words);
    EXPECT_TRUE(ReadAll(lab.path).substr(12 * 4096, 4 * 4096) == expected);
    EXPECT_TRUE(lab.JournalNamesIt());
}

INSTANTIATE_TEST_SUITE_P(Halves, FaultTableHashedAhead,
                         ::testing::Values(HiddenWrite{"FirstHalf", 13},
                                           HiddenWrite{"SecondHalf", 14},
                                           HiddenWrite{"LastPage", 15}),
                         [](const ::testing::TestParamInfo<HiddenWrite>& row) {
                             return std::string(row.param.name);
                         });

// Writing behind, each stretch is read again in parts by as many threads,
// each of which writes its part in its turn. A program that writes into a
// window hashed ahead while the run is still on the window before it, and
// puts the modification time back, is caught when that part is read again
// (or before, when the time it puts back is older than one of the run's own
// writes that came meanwhile): neither that part nor anything after it is
// written, a part's failure keeps the later parts of its stretch from being
// written too, and the run stops with the error instead of waiting for a
// turn that never comes.
struct HiddenWriteAhead {
    const char* name;
    int page;      // in the second window (pages 16 to 31), stretches of six pages
    int keptFrom;  // the first page left as it was: that of the part written into
};

class FaultTableParts : public ::testing::TestWithParam<HiddenWriteAhead> {};

TEST_P(FaultTableParts, AHiddenWriteAheadStopsThePartsBeforeTheyWriteIt) {
    FaultLab lab;
    lab.session.pacing.pagesPerWindow = 16;  // 64 KiB windows
    lab.session.pacing.pagesPerChunk = 12;   // stretches of 24 KiB, parts of 8 KiB
    const std::string words = "HIDDEN WRITE";
    const off_t at = GetParam().page * 4096 + 100;
    FaultAt fault(2, [&] {  // the run is still on the first window
        WriteHidingTheTime(lab.path, at, words);
    });
    try {
        lab.Step(kOperationEncrypt, &fault);
        ADD_FAILURE() << "the run went on over a part that changed";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("so another program wrote to it"));
    }
    const auto kept = static_cast<std::size_t>(GetParam().keptFrom) * 4096;
    std::string expected = lab.original.substr(kept);
    expected.replace(static_cast<std::size_t>(at) - kept, words.size(), words);
    EXPECT_TRUE(ReadAll(lab.path).substr(kept, expected.size()) == expected);
    EXPECT_TRUE(lab.JournalNamesIt());
}

// The stretch of pages 22 to 27, in parts of two pages.
INSTANTIATE_TEST_SUITE_P(Turns, FaultTableParts,
                         ::testing::Values(HiddenWriteAhead{"FirstPart", 23, 22},
                                           HiddenWriteAhead{"SecondPart", 25, 24},
                                           HiddenWriteAhead{"ThirdPart", 27, 26}),
                         [](const ::testing::TestParamInfo<HiddenWriteAhead>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace tw::cli::test
