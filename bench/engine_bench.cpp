// Throughput of in-place file encryption, next to the plain I/O cost of the
// same work: reading every block of the file and writing it back in place
// through the same 30000-byte buffer, then flushing. The figure that matters
// is the ratio engine / rewrite, which stays meaningful on any machine.
//
//   TW_BENCH_BYTES  file size in bytes (default 1 GiB)
//   TW_BENCH_DIR    directory for the file (default /tmp)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/file_engine.h"
#include "cipher/key_schedule.h"
#include "files/posix_file.h"
#include "session/session.h"

namespace {

constexpr std::size_t kBlock = 30000;
const char* const kRewriteName = "PlainRewrite";

std::int64_t BenchBytes() {
    const char* env = std::getenv("TW_BENCH_BYTES");
    return env && *env ? std::strtoll(env, nullptr, 10) : (std::int64_t{1} << 30);
}

std::string BenchPath() {
    const char* env = std::getenv("TW_BENCH_DIR");
    return std::string(env && *env ? env : "/tmp") + "/tarnwheel-engine-bench.dat";
}

// Text-like content (printable runs with line breaks), so that the text engine
// does the work it does on real text; the binary engine transforms every byte
// whatever it is. Every benchmark starts from a freshly written file, since
// the binary engine leaves bytes that are no longer text.
void CreateBenchFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    static const std::vector<char> block = [] {
        std::mt19937 random(12345);
        std::vector<char> b(std::size_t{1} << 22);
        for (auto& c : b) {
            const auto r = random() % 64;
            c = r == 0 ? '\n' : static_cast<char>(32 + random() % 95);
        }
        return b;
    }();
    for (std::int64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - done));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<std::int64_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

void Rewrite(const std::string& path) {
    tw::PosixFile file = tw::PosixFile::Open(path);
    std::vector<unsigned char> buffer(kBlock);
    std::int64_t position = 0;
    for (;;) {
        const std::size_t n = file.ReadAt(position, buffer.data(), buffer.size());
        if (n == 0) break;
        file.WriteAt(position, buffer.data(), n);
        position += static_cast<std::int64_t>(n);
        if (n < buffer.size()) break;
    }
    file.Sync();
    file.Close();
}

void BM_PlainRewrite(benchmark::State& state) {
    const std::string path = BenchPath();
    const std::int64_t size = BenchBytes();
    CreateBenchFile(path, size);
    for (auto _ : state) Rewrite(path);
    state.SetBytesProcessed(state.iterations() * size);
}

// Journaled, the engine also keeps the journal an interrupted run is
// recovered from, in a folder beside the file.
template <bool Text, bool Chained, bool Journaled = false>
void BM_Encrypt(benchmark::State& state) {
    const std::string path = BenchPath();
    const std::int64_t size = BenchBytes();
    CreateBenchFile(path, size);
    tw::Session session;
    session.settings = tw::SettingsRecord::Defaults();
    if (Journaled) session.journal.emplace(path + ".journal");
    session.context.chained = Chained;
    session.context.encodingFormat = Text ? tw::EncodingFormat::Ascii : tw::EncodingFormat::Binary;
    for (auto _ : state) {
        session.schedule.params = Text ? tw::TextParams : tw::BinaryParams;
        tw::BuildKeySchedule(session.schedule, session.generator, "benchmark password");
        if (Text) {
            tw::EncodeTextFile(session, path, tw::EngineOptionsOf(session));
        } else {
            tw::EncodeBinaryFile(session, path, tw::EngineOptionsOf(session));
        }
        state.PauseTiming();
        if (::truncate(path.c_str(), size) != 0) state.SkipWithError("cannot cut the trailer");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Remembers each benchmark's real time per iteration so the ratios can be
// printed once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        const auto base = seconds_.find(std::string("BM_") + kRewriteName);
        if (base == seconds_.end()) return;
        std::printf("\nFile of %lld bytes in %s; ratio = engine time / plain rewrite time\n",
                    static_cast<long long>(BenchBytes()), BenchPath().c_str());
        for (const auto& [name, time] : seconds_) {
            if (name == base->first) continue;
            std::printf("  %-28s %.2f\n", name.c_str(), time / base->second);
        }
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

BENCHMARK(BM_PlainRewrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Encrypt<false, false>)
    ->Name("BM_EncryptBinaryPlain")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Encrypt<false, true>)
    ->Name("BM_EncryptBinaryChained")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Encrypt<false, false, true>)
    ->Name("BM_EncryptBinaryPlainJournaled")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Encrypt<false, true, true>)
    ->Name("BM_EncryptBinaryChainedJournaled")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Encrypt<true, false>)
    ->Name("BM_EncryptTextPlain")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Encrypt<true, true>)
    ->Name("BM_EncryptTextChained")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::string path = BenchPath();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    ::unlink(path.c_str());
    ::rmdir((path + ".journal").c_str());
    benchmark::Shutdown();
    return 0;
}
