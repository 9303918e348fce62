// The four text filters of the command line run in-process over text held in
// memory (no pipes, no terminal): encrypt-text with each engine and mode,
// decrypt-text of what it made, mac and verify. Reported as bytes of input per
// second, so the filters' own cost shows apart from that of the pipes.
//
//   TW_BENCH_TEXT_BYTES  size of the text (default 32 MB)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/io.h"
#include "cli/terminal.h"

namespace {

std::size_t TextBytes() {
    const char* env = std::getenv("TW_BENCH_TEXT_BYTES");
    return env && *env ? std::strtoull(env, nullptr, 10) : std::size_t{32} << 20;
}

// Words and spaces in lines of about 60 characters, CR LF between them.
const std::string& Text() {
    static const std::string text = [] {
        std::mt19937 random(7);
        std::string t;
        t.reserve(TextBytes());
        while (t.size() < TextBytes()) {
            for (int w = 0; w < 10; ++w) {
                const int length = 1 + static_cast<int>(random() % 9);
                for (int k = 0; k < length; ++k) t += static_cast<char>('a' + random() % 26);
                t += ' ';
            }
            t += "\r\n";
        }
        t.resize(TextBytes());
        return t;
    }();
    return text;
}

class NoTerminal : public tw::cli::Terminal {
  public:
    bool Available() override { return false; }
    std::optional<tw::SecretString> ReadSecret(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ReadLine(const std::string&) override { return std::nullopt; }
};

const std::string& PasswordFile() {
    static const std::string path = [] {
        char name[] = "/tmp/tarnwheel-filter-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0 || ::write(fd, "bench password\n", 15) != 15) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

// Standard input read straight from a text in memory, and standard output
// that only counts, so that what is timed is the filter and not a copy of
// the text into and out of string streams.
class TextInput : public std::streambuf {
  public:
    explicit TextInput(const std::string& text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

class CountingOutput : public std::streambuf {
  public:
    std::size_t count = 0;

  protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
    int overflow(int c) override {
        ++count;
        return c;
    }
};

int Run(std::vector<std::string> args, std::istream& in, std::ostream& out, std::string& error) {
    args.push_back("--password-file");
    args.push_back(PasswordFile());
    std::ostringstream err;
    NoTerminal terminal;
    tw::cli::Io io{in, out, err, terminal, "/nonexistent/tarnwhl2.ini"};
    const int status = tw::cli::RunApplication(args, io);
    error = err.str();
    return status;
}

// Runs one command over input and returns its standard output (not timed).
std::string RunFilter(const std::vector<std::string>& args, const std::string& input) {
    TextInput source(input);
    std::istream in(&source);
    std::ostringstream out;
    std::string error;
    if (Run(args, in, out, error) != 0) {
        std::fprintf(stderr, "%s failed: %s\n", args[0].c_str(), error.c_str());
        std::abort();
    }
    return out.str();
}

void Filter(benchmark::State& state, const std::vector<std::string>& args,
            const std::string& input) {
    for (auto _ : state) {
        TextInput source(input);
        std::istream in(&source);
        CountingOutput sink;
        std::ostream out(&sink);
        std::string error;
        // verify reports on standard error and ends 0 when the code matches.
        if (Run(args, in, out, error) != 0) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
}

void Register(const char* name, std::vector<std::string> encryptOptions) {
    std::vector<std::string> encrypt{"encrypt-text"};
    encrypt.insert(encrypt.end(), encryptOptions.begin(), encryptOptions.end());
    benchmark::RegisterBenchmark(
        (std::string("EncryptText/") + name).c_str(),
        [encrypt](benchmark::State& state) { Filter(state, encrypt, Text()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("DecryptText/") + name).c_str(),
                                 [block = RunFilter(encrypt, Text())](benchmark::State& state) {
                                     Filter(state, {"decrypt-text"}, block);
                                 })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // As in a fresh process: large blocks come from the system and grow in
    // place, rather than from a heap that an earlier round left behind.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    Text();  // made before any timing starts
    Register("Text", {"--engine", "text", "--no-chain"});
    Register("TextChained", {"--engine", "text", "--chain"});
    Register("Vavezodav", {"--engine", "vavezodav", "--no-chain"});
    Register("VavezodavChained", {"--engine", "vavezodav", "--chain"});
    benchmark::RegisterBenchmark("Mac", [](benchmark::State& state) {
        Filter(state, {"mac"}, Text());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Verify", [sealed = RunFilter({"mac"}, Text())](
                                               benchmark::State& state) {
        Filter(state, {"verify"}, sealed);
    })->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(PasswordFile().c_str());
    return 0;
}
