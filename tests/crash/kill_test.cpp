// Kills tarnwheel-cli with SIGKILL at random moments while it encrypts or
// decrypts a large file (and while it recovers one), recovers, and compares
// the file byte for byte with what the command would have left had it run to
// its end or never started.
//
// TW_KILL_ROUNDS (kills per row, default 2), TW_KILL_MIB (file size, default
// 40) and TW_KILL_SECONDS (a time budget per row that ends the rounds early;
// TW_KILL_DEFAULT_SECONDS when it is not set) size the run; TW_KILL_SEED
// repeats one. TW_KILL_PROFILE=long makes the defaults those of the long run:
// rounds without end, 96 MiB, ten minutes a row. Each row prints its figures.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cipher/file_engine.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "cipher/trailer.h"
#include "session/session.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

#ifdef TW_CLI_PATH
const char* gCli = TW_CLI_PATH;
#else
const char* gCli = nullptr;
#endif

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

struct Row {
    std::string name;
    bool text;
    bool chained;
    bool keyFile;
    bool encrypt;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

struct Child {
    pid_t pid = -1;
};

// Starts the command line with its own settings folder and no terminal.
Child Start(const std::vector<std::string>& args, const std::string& config,
            const std::string& out) {
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setsid();  // no controlling terminal: a prompt would be a fault
        std::FILE* o = std::freopen(out.c_str(), "w", stdout);
        std::FILE* e = std::freopen((out + ".err").c_str(), "w", stderr);
        (void)o;
        (void)e;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(gCli));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(gCli, argv.data());
        _exit(127);
    }
    return child;
}

// Waits for the child; returns its exit status, or -signal when killed.
int Wait(const Child& child) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

int RunCli(const std::vector<std::string>& args, const std::string& config,
           const std::string& out) {
    return Wait(Start(args, config, out));
}

// Runs the command and kills it after delay (when it has not ended first).
// Returns whether the kill came before the end.
bool RunAndKill(const std::vector<std::string>& args, const std::string& config,
                const std::string& out, std::chrono::microseconds delay) {
    const Child child = Start(args, config, out);
    std::this_thread::sleep_for(delay);
    const bool alive = kill(child.pid, SIGKILL) == 0;
    const int status = Wait(child);
    return alive && status == -SIGKILL;
}

// Entry files, and segments of the shared log that a killed process left
// (settled into entry files by the next command that looks).
std::size_t JournalEntries(const std::string& config) {
    const std::string dir = config + "/tarnwheel/journal";
    std::size_t n = 0;
    const auto count = [&n](const std::string& folder, const std::string& suffix) {
        if (DIR* d = opendir(folder.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                    ++n;
                }
            }
            closedir(d);
        }
    };
    count(dir, ".twj");
    count(dir + "/logs", ".twl");
    return n;
}

// Bytes that differ, counting a difference in length as lost bytes too.
std::int64_t BytesLost(const std::string& got, const std::string& want) {
    std::int64_t lost = 0;
    const std::size_t common = std::min(got.size(), want.size());
    for (std::size_t k = 0; k < common; ++k) lost += got[k] != want[k];
    lost += static_cast<std::int64_t>(std::max(got.size(), want.size()) - common);
    return lost;
}

std::string PlainData(bool text, std::size_t size, std::uint32_t seed) {
    std::mt19937 g(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        const auto r = static_cast<std::uint32_t>(g());
        if (!text) {
            c = static_cast<char>(r & 0xFF);
        } else if (r % 64 == 0) {
            c = "\r\n\t\x80\xff"[(r >> 8) % 5];  // bytes the text engine passes over
        } else {
            c = static_cast<char>(32 + (r >> 8) % 95);
        }
    }
    return data;
}

// What an uninterrupted encryption gives, worked out in this process with
// the same key (for a key file, the key characters at the positions the
// encrypted file names).
std::string Encipher(const std::string& plain, const Row& row, bool checksum,
                     const std::string& password, const std::string& keyFile,
                     const std::optional<std::string>& sequence, const std::string& scratch) {
    Session s;
    s.context.chained = row.chained;
    s.context.encodingFormat = row.text ? EncodingFormat::Ascii : EncodingFormat::Binary;
    std::string key = password;
    if (sequence) {
        s.context.keyFilePath = keyFile;
        s.context.currentFile = scratch;
        if (ImportKeyFromSequence(s, *sequence)) return "(the sequence does not read)";
        key = std::string(s.context.password) + password;
        s.context.useKeyFile = true;
        s.context.indexSequence = *sequence;
        s.context.encodingFormat =
            row.text ? EncodingFormat::AsciiImport : EncodingFormat::BinaryImport;
    }
    s.schedule.params = row.text ? TextParams : BinaryParams;
    BuildKeySchedule(s.schedule, s.generator, key);
    WriteAll(scratch, plain);
    FileEngineOptions options;
    options.appendChecksum = checksum;
    row.text ? EncodeTextFile(s, scratch, options) : EncodeBinaryFile(s, scratch, options);
    return ReadAll(scratch);
}

std::optional<std::string> SequenceOf(const std::string& encrypted, bool checksum) {
    const std::size_t back = checksum ? 88 : 77;
    if (encrypted.size() < back) return std::nullopt;
    return encrypted.substr(encrypted.size() - back, kIndexSequenceLength);
}

// How long a row runs, as the environment says: the rounds, the time budget
// and the seed; defaults is the normal run's number of rounds.
struct KillRun {
    bool longRun = false;
    long rounds = 0;
    std::chrono::seconds budget{0};
    std::uint32_t seed = 0;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();

    explicit KillRun(long defaultRounds) {
        const char* profile = std::getenv("TW_KILL_PROFILE");
        longRun = profile != nullptr && std::string(profile) == "long";
        rounds = EnvNumber("TW_KILL_ROUNDS", longRun ? 100000 : defaultRounds);
        budget = std::chrono::seconds(
            EnvNumber("TW_KILL_SECONDS", EnvNumber("TW_KILL_DEFAULT_SECONDS", longRun ? 600 : 0)));
        seed = static_cast<std::uint32_t>(
            EnvNumber("TW_KILL_SEED", static_cast<long>(std::random_device{}() & 0x7FFFFFFF)));
    }
    bool OutOfTime() const {
        return budget.count() > 0 && std::chrono::steady_clock::now() - began > budget;
    }
};

class KillTest : public ::testing::TestWithParam<Row> {};

TEST_P(KillTest, RecoveredFileIsExactlyBeforeOrAfter) {
    const Row& row = GetParam();
    ASSERT_NE(gCli, nullptr) << "the path of tarnwheel-cli is the first argument";
    const KillRun run(2);
    const long rounds = run.rounds;
    const std::uint32_t seed = run.seed;
    const auto size = static_cast<std::size_t>(EnvNumber("TW_KILL_MIB", run.longRun ? 96 : 40))
                      << 20;
    std::mt19937 random(seed);

    TempDir dir;
    const std::string config = dir.File("config");
    const std::string passwordFile = dir.Write("password", "kill test password\n");
    const std::string mask = "kill test password";
    const std::string keyFile = dir.Write("key.bin", test::RandomBytes(64 * 1024, seed));
    const std::string out = dir.File("out");
    const std::string file = dir.File("victim.dat");
    const std::string scratch = dir.File("scratch");
    const std::string original = PlainData(row.text, size, seed);

    int kills = 0, survived = 0, recoverKills = 0;
    std::int64_t lost = 0;
    for (long round = 0; round < rounds; ++round) {
        if (run.OutOfTime()) break;
        const bool checksum = random() % 2 == 0;
        std::vector<std::string> options = {"--password-file", passwordFile};
        if (row.keyFile) options.insert(options.end(), {"--key-file", keyFile});
        std::vector<std::string> encrypt = {"encrypt",
                                            "--engine",
                                            row.text ? "text" : "binary",
                                            row.chained ? "--chain" : "--no-chain",
                                            checksum ? "--checksum" : "--no-checksum",
                                            "--preserve-names"};
        encrypt.insert(encrypt.end(), options.begin(), options.end());
        std::vector<std::string> decrypt = {"decrypt"};
        decrypt.insert(decrypt.end(), options.begin(), options.end());

        // The file before the command, and a full run to time it.
        std::string before = original;
        if (!row.encrypt) {
            WriteAll(file, original);
            ASSERT_EQ(RunCli(encrypt + std::vector<std::string>{file}, config, out), 0)
                << ReadAll(out + ".err");
            before = ReadAll(file);
        }
        WriteAll(file, before);
        const std::vector<std::string> command =
            (row.encrypt ? encrypt : decrypt) + std::vector<std::string>{file};
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(RunCli(command, config, out), 0) << ReadAll(out + ".err");
        const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t0);
        const std::string completed = ReadAll(file);

        // Now the same, killed.
        WriteAll(file, before);
        const std::chrono::microseconds at{std::uniform_int_distribution<long>(
            0, static_cast<long>(full.count() * 11 / 10))(random)};
        const bool killed = RunAndKill(command, config, out, at);
        kills += killed;

        // What a finished command leaves: with a key file the positions are
        // drawn afresh each run, so the bytes come from this run's own.
        auto expectedDone = [&] {
            if (!row.encrypt) return original;
            if (!row.keyFile) return completed;
            const std::string now = ReadAll(file);
            return Encipher(original, row, checksum, mask, keyFile, SequenceOf(now, checksum),
                            scratch);
        };

        bool rolledBack = false;
        if (JournalEntries(config) > 0) {
            const bool rollBack = random() % 3 == 0;
            std::vector<std::string> recover = {"recover"};
            if (rollBack) recover.push_back("--roll-back");
            recover.insert(recover.end(), options.begin(), options.end());
            // Sometimes recovery itself is killed, and run again.
            if (random() % 2 == 0) {
                const std::chrono::microseconds again{std::uniform_int_distribution<long>(
                    0, static_cast<long>(full.count()))(random)};
                recoverKills += RunAndKill(recover, config, out, again);
            }
            if (JournalEntries(config) > 0) {
                EXPECT_EQ(RunCli(recover, config, out), 0) << ReadAll(out + ".err");
                rolledBack = ReadAll(out).find("rolled back") != std::string::npos;
            } else {
                // The killed recovery had got to its end already.
                rolledBack = rollBack;
            }
            EXPECT_EQ(JournalEntries(config), 0u) << "the journal still names the file";
        }

        // Never a state in between: either as before or as after.
        const std::string got = ReadAll(file);
        std::string want;
        if (rolledBack) {
            want = before;
        } else if (got == before) {
            want = before;  // killed before the first byte changed
        } else {
            want = expectedDone();
        }
        const std::int64_t roundLost = BytesLost(got, want);
        lost += roundLost;
        survived += killed && roundLost == 0;
        EXPECT_EQ(roundLost, 0) << "round " << round << " killed after " << at.count() << " us of "
                                << full.count() << " us, seed " << seed;
    }
    std::printf(
        "[ figures  ] %s: kills %d (during recover %d), survived %d, bytes lost %lld, "
        "seed %u\n",
        row.name.c_str(), kills, recoverKills, survived, static_cast<long long>(lost), seed);
    EXPECT_EQ(lost, 0);
}

// A batch of small files, taken side by side, killed at random moments and
// recovered (or rolled back): each file is exactly as it was or as the whole
// command leaves it, and the journal is empty afterwards.
TEST(KillTestBatch, EverySmallFileOfABatchIsBeforeOrAfter) {
    ASSERT_NE(gCli, nullptr) << "the path of tarnwheel-cli is the first argument";
    const KillRun run(4);
    const long rounds = run.rounds;
    const std::uint32_t seed = run.seed;
    std::mt19937 random(seed);

    TempDir dir;
    const std::string config = dir.File("config");
    const std::string passwordFile = dir.Write("password", "batch kill password\n");
    const std::string out = dir.File("out");
    constexpr std::size_t kFiles = 300;
    std::vector<std::string> files, originals;
    for (std::size_t k = 0; k < kFiles; ++k) {
        files.push_back(dir.File("f" + std::to_string(k)));
        const auto size = static_cast<std::size_t>(random() % 12000);
        originals.push_back(PlainData(k % 3 == 0, size, seed + static_cast<std::uint32_t>(k)));
    }
    const auto writeAll = [&](const std::vector<std::string>& contents) {
        for (std::size_t k = 0; k < kFiles; ++k) WriteAll(files[k], contents[k]);
    };
    const auto readAll = [&] {
        std::vector<std::string> now;
        for (const std::string& f : files) now.push_back(ReadAll(f));
        return now;
    };
    const std::vector<std::string> options = {"--password-file", passwordFile};
    const std::vector<std::string> encrypt =
        std::vector<std::string>{"encrypt", "--chain", "--preserve-names"} + options + files;
    const std::vector<std::string> decrypt = std::vector<std::string>{"decrypt"} + options + files;

    int kills = 0, recoverKills = 0;
    std::int64_t lost = 0;
    for (long round = 0; round < rounds; ++round) {
        if (run.OutOfTime()) break;
        const bool encrypting = round % 2 == 0;
        writeAll(originals);
        if (!encrypting) {
            ASSERT_EQ(RunCli(encrypt, config, out), 0) << ReadAll(out + ".err");
        }
        const std::vector<std::string> before = readAll();
        const auto& command = encrypting ? encrypt : decrypt;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(RunCli(command, config, out), 0) << ReadAll(out + ".err");
        const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t0);
        const std::vector<std::string> after = readAll();

        writeAll(before);
        const std::chrono::microseconds at{std::uniform_int_distribution<long>(
            0, static_cast<long>(full.count() * 11 / 10))(random)};
        kills += RunAndKill(command, config, out, at);
        if (JournalEntries(config) > 0) {
            std::vector<std::string> recover = {"recover"};
            if (random() % 3 == 0) recover.push_back("--roll-back");
            recover.insert(recover.end(), options.begin(), options.end());
            if (random() % 2 == 0) {
                const std::chrono::microseconds again{std::uniform_int_distribution<long>(
                    0, static_cast<long>(full.count()))(random)};
                recoverKills += RunAndKill(recover, config, out, again);
            }
            if (JournalEntries(config) > 0) {
                EXPECT_EQ(RunCli(recover, config, out), 0) << ReadAll(out + ".err");
            }
            EXPECT_EQ(JournalEntries(config), 0u) << "the journal still names files";
        }
        const std::vector<std::string> got = readAll();
        for (std::size_t k = 0; k < kFiles; ++k) {
            const std::int64_t roundLost =
                std::min(BytesLost(got[k], before[k]), BytesLost(got[k], after[k]));
            lost += roundLost;
            EXPECT_EQ(roundLost, 0)
                << files[k] << ", round " << round << " killed after " << at.count() << " us of "
                << full.count() << " us, seed " << seed;
        }
    }
    std::printf(
        "[ figures  ] batch of %zu: kills %d (during recover %d), bytes lost %lld, seed %u\n",
        kFiles, kills, recoverKills, static_cast<long long>(lost), seed);
    EXPECT_EQ(lost, 0);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (bool encrypt : {true, false}) {
        for (bool text : {false, true}) {
            for (bool chained : {false, true}) {
                for (bool keyFile : {false, true}) {
                    rows.push_back(
                        {std::string(encrypt ? "Encrypt" : "Decrypt") + (text ? "Text" : "Binary") +
                             (chained ? "Chained" : "Plain") + (keyFile ? "KeyFile" : "Password"),
                         text, chained, keyFile, encrypt});
                }
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryEngineAndMode, KillTest, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) tw::gCli = argv[1];
    return RUN_ALL_TESTS();
}
