// The byte loop alone, in memory: every member, mode and direction by each
// path this processor can take, over a buffer handed over in 30000-byte
// blocks as the file engines hand them over. Binary members get random
// bytes, the text members printable text with a line break about every 64
// characters. Reported as bytes per second.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/byte_transform.h"
#include "cipher/key_schedule.h"

namespace {

using tw::Direction;
using tw::TransformPath;

// Eight whole blocks, 240000 bytes, so a pass over the buffer makes eight calls of 30000 bytes and
// none is short.
constexpr std::size_t kBuffer = 8 * 30000;
constexpr std::size_t kBlock = 30000;

// The fixed seed gives every benchmark of the same kind identical bytes, so paths and modes can be
// compared.
std::vector<unsigned char> Data(bool text) {
    std::mt19937 random(99);
    std::vector<unsigned char> d(kBuffer);
    for (auto& b : d) {
        const auto r = random();
        // For text, the low six bits decide on a line break and the bits from the eighth up pick
        // the character, so the two choices share none; 32 + 0..94 stays within printable ASCII,
        // 32 to 126.
        b = !text         ? static_cast<unsigned char>(r)
            : r % 64 == 0 ? '\n'
                          : static_cast<unsigned char>(32 + (r >> 8) % 95);
    }
    return d;
}

template <class M>
void BM_Transform(benchmark::State& state, bool chained, Direction direction, TransformPath path) {
    // Checked before a transform is selected, so an unavailable path is reported as skipped and
    // its code is not run.
    if (!tw::TransformPathAvailable(path)) {
        state.SkipWithError("this processor cannot take the path");
        return;
    }
    const bool text = !M::kTransformsEveryByte;
    std::vector<unsigned char> data = Data(text);
    tw::KeySchedule ks;
    ks.params = text ? tw::TextParams : tw::BinaryParams;
    tw::RandomGenerator generator;
    tw::BuildKeySchedule(ks, generator, "benchmark password");
    const tw::TransformFunction transform = tw::SelectTransform<M>(chained, direction, path);
    // Made once, like the key schedule, so neither is timed. Passes work in place: each starts
    // from the bytes the last one left, and Decrypt begins with the same generated data as
    // Encrypt.
    tw::EngineCursor cursor = tw::EngineCursor::Start(ks.table.data());
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += kBlock) {
            transform(cursor, data.data() + at, std::min(kBlock, data.size() - at));
        }
        // Nothing reads the result, so these two make the compiler treat the buffer's writes as
        // needed.
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

// Two paths, two modes and two directions make eight benchmarks per member, with names such as
// Transform/BinaryChainedEncrypt/Avx2.
template <class M>
void Register(const char* member) {
    for (const auto& [path, pathName] :
         {std::pair{TransformPath::Portable, "Portable"}, std::pair{TransformPath::Avx2, "Avx2"}}) {
        for (const bool chained : {false, true}) {
            for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
                const std::string name =
                    std::string("Transform/") + member + (chained ? "Chained" : "Plain") +
                    (direction == Direction::Encrypt ? "Encrypt" : "Decrypt") + "/" + pathName;
                // Captured by value, since the body runs from main after these loops have ended.
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    BM_Transform<M>(state, chained, direction, path);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register<tw::BinaryMember>("Binary");
    Register<tw::TextMember>("Text");
    Register<tw::VavezodavMember>("Vavezodav");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
