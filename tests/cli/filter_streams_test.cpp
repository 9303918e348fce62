// Standard input and output of the text filters: the descriptor streams the
// program reads and writes them through, and what the filters do when either
// lets them down (a text cut short or lost on the way out must never end as
// success).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/fd_stream.h"
#include "cli/pieces_behind.h"
#include "cli/text_filter_support.h"
#include "cli_fixture.h"
#include "text/mac.h"

namespace tw::cli::test {
namespace {

using ::testing::HasSubstr;
using tw::test::RandomBytes;

// The pieces a filter's output is made of, small and large, written through
// the output stream into a pipe and read back through the input stream.
TEST(FdStreams, PiecesOfAnySizeArriveWholeAndInOrder) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string sent;
    std::thread writer([&] {
        FdOutputBuffer buffer(ends[1]);
        std::ostream out(&buffer);
        for (const std::size_t size : {1u, 100u, 65535u, 65536u, 3u, 200000u, 0u, 70000u, 17u}) {
            const std::string piece = RandomBytes(size, static_cast<std::uint32_t>(size));
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            out << 'x';
            sent += piece + 'x';
        }
        out << "end\n";
        sent += "end\n";
        out.flush();
        EXPECT_TRUE(out.good());
        close(ends[1]);
    });
    FdInputBuffer buffer(ends[0]);
    std::istream in(&buffer);
    std::string received;
    // One character, then reads of several sizes, as the filters mix them.
    received += static_cast<char>(in.get());
    for (const std::size_t size : {10u, 70000u, 1u, 600000u}) {
        std::string part(size, '\0');
        in.read(part.data(), static_cast<std::streamsize>(size));
        received.append(part.data(), static_cast<std::size_t>(in.gcount()));
    }
    writer.join();
    close(ends[0]);
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(FdStreams, AFailedReadIsNotTheEndOfTheInput) {
    // A directory opens for reading but refuses to be read.
    const int fd = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    FdInputBuffer buffer(fd);
    std::istream in(&buffer);
    char c[16];
    in.read(c, sizeof c);
    EXPECT_TRUE(in.bad());
    close(fd);
}

// Accepts `room` bytes, then refuses everything.
class FullOutput : public std::streambuf {
  public:
    explicit FullOutput(std::size_t room) : room_(room) {}

  protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        const auto take = std::min(room_, static_cast<std::size_t>(n));
        room_ -= take;
        return static_cast<std::streamsize>(take);
    }
    int_type overflow(int_type c) override {
        if (room_ == 0) return traits_type::eof();
        --room_;
        return traits_type::not_eof(c);
    }

  private:
    std::size_t room_;
};

// Gives `good` bytes of the text, then fails as a broken device does: a read
// that reaches past them fails as a whole.
class FailingInput : public std::streambuf {
  public:
    FailingInput(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}

  protected:
    std::streamsize xsgetn(char* data, std::streamsize n) override {
        const auto take = static_cast<std::size_t>(n);
        if (at_ + take > good_) throw std::ios_base::failure("input/output error");
        text_.copy(data, take, at_);
        at_ += take;
        return static_cast<std::streamsize>(take);
    }
    int_type underflow() override { throw std::ios_base::failure("input/output error"); }

  private:
    std::string text_;
    std::size_t good_;
    std::size_t at_ = 0;
};

struct BrokenRow {
    const char* name;
    std::vector<std::string> args;
    // What the command reads: its own kind of input.
    enum Input { Plain, Block, Sealed } input;
    // Where the stream fails: after this many bytes.
    std::size_t after;
};

class BrokenStreams : public CliTest, public ::testing::WithParamInterface<BrokenRow> {
  protected:
    BrokenStreams() { terminal.available = false; }

    std::vector<std::string> Args() const {
        std::vector<std::string> args = GetParam().args;
        args.push_back("--password-file");
        args.push_back(pw_);
        return args;
    }

    std::string Input() {
        const std::string plain = RandomBytes(3 * kStreamBlock + 500, 5);
        switch (GetParam().input) {
            case BrokenRow::Plain:
                return plain;
            case BrokenRow::Block:
                return Run({"encrypt-text", "--password-file", pw_}, plain).out;
            case BrokenRow::Sealed:
                return Run({"mac", "--password-file", pw_}, plain).out;
        }
        return {};
    }

    CliRun RunWith(std::istream& in, std::ostream& out) {
        std::ostringstream err;
        Io io{in, out, err, terminal, settingsPath};
        CliRun run;
        run.status = RunApplication(Args(), io);
        run.err = err.str();
        return run;
    }

    std::string pw_ = PasswordFile("pw\n");
};

// verify writes nothing to standard output; the others meet a full one.
class BrokenOutput : public BrokenStreams {};

TEST_P(BrokenOutput, OutputThatCannotBeWrittenIsAnInputOutputError) {
    const std::string input = Input();
    std::istringstream in(input);
    FullOutput full(GetParam().after);
    std::ostream out(&full);
    const CliRun run = RunWith(in, out);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_THAT(run.err, HasSubstr("standard output could not be written"));
}

TEST_P(BrokenStreams, InputThatCannotBeReadIsAnInputOutputError) {
    FailingInput failing(Input(), GetParam().after);
    std::istream in(&failing);
    std::ostringstream out;
    const CliRun run = RunWith(in, out);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_THAT(run.err, HasSubstr("standard input could not be read"));
    // Nothing that stands for the whole text: no end of a block, no code.
    EXPECT_EQ(out.str().find("<<<End"), std::string::npos);
}

const BrokenRow kWritingFilters[] = {
    {"EncryptTextEarly", {"encrypt-text"}, BrokenRow::Plain, 10},
    {"EncryptTextLate", {"encrypt-text"}, BrokenRow::Plain, 150000},
    {"VavezodavLate", {"encrypt-text", "--engine", "vavezodav"}, BrokenRow::Plain, 150000},
    {"DecryptText", {"decrypt-text"}, BrokenRow::Block, 150000},
    {"MacEarly", {"mac"}, BrokenRow::Plain, 10},
    {"MacLate", {"mac"}, BrokenRow::Plain, 150000},
};
const BrokenRow kVerify = {"Verify", {"verify"}, BrokenRow::Sealed, 150000};

INSTANTIATE_TEST_SUITE_P(Filters, BrokenOutput, ::testing::ValuesIn(kWritingFilters), RowName());
INSTANTIATE_TEST_SUITE_P(Filters, BrokenStreams,
                         ::testing::Values(kWritingFilters[0], kWritingFilters[1],
                                           kWritingFilters[2], kWritingFilters[3],
                                           kWritingFilters[4], kWritingFilters[5], kVerify),
                         RowName());

// The real program, its standard input and output files or devices.
int RunProgram(std::vector<std::string> args, const char* input, const char* output) {
    args.insert(args.begin(), TW_CLI_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input, O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real program between two pipes, as in a shell's pipeline: decrypt-text
// holds a text that grows its memory more than once, deciphers it while it
// arrives, in writes of uneven sizes, and hands the plain text to the pipe
// by reference; what comes out of the pipe is the text, whole.
TEST(FilterProgram, DecryptsFromAPipeIntoAPipe) {
    tw::test::TempDir dir;
    const std::string pw = dir.Write("pw", "pw\n");
    const std::string original = RandomBytes(9000000, 15);
    const std::string text = dir.Write("text", original);
    const std::string block = dir.File("block");
    ASSERT_EQ(RunProgram({"encrypt-text", "--password-file", pw}, text.c_str(), block.c_str()), 0);
    const std::string sealed = tw::test::ReadAll(block);

    // The program keeps none of the ends but its standard input and output,
    // so that its input ends when the writer here closes its end.
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::thread writer([&] {
        for (std::size_t at = 0, k = 0; at < sealed.size(); ++k) {
            const std::size_t n = std::min(sealed.size() - at, k % 3 == 0 ? 100003 : 4096 + k % 7);
            const ssize_t written = write(in[1], sealed.data() + at, n);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        close(in[1]);
    });
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    const std::string from = "/dev/fd/" + std::to_string(in[0]);
    const std::string to = "/dev/fd/" + std::to_string(out[1]);
    const int status =
        RunProgram({"decrypt-text", "--password-file", pw}, from.c_str(), to.c_str());
    writer.join();
    close(in[0]);
    close(out[1]);
    reader.join();
    close(out[0]);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(received == original) << received.size() << " of " << original.size() << " bytes";
}

TEST(FilterProgram, EndsAsAnInputOutputErrorWhenItsStreamsFail) {
    tw::test::TempDir dir;
    const std::string pw = dir.Write("pw", "pw\n");
    const std::string text = dir.Write("text", RandomBytes(300000, 8));
    for (const char* command : {"encrypt-text", "mac"}) {
        EXPECT_EQ(RunProgram({command, "--password-file", pw}, text.c_str(), "/dev/full"), 3)
            << command;
        EXPECT_EQ(RunProgram({command, "--password-file", pw}, "/", dir.File("out").c_str()), 3)
            << command;
    }
    const std::string block = dir.File("block");
    ASSERT_EQ(RunProgram({"encrypt-text", "--password-file", pw}, text.c_str(), block.c_str()), 0);
    EXPECT_EQ(RunProgram({"decrypt-text", "--password-file", pw}, block.c_str(), "/dev/full"), 3);
    const std::string plain = dir.File("plain");
    EXPECT_EQ(RunProgram({"decrypt-text", "--password-file", pw}, block.c_str(), plain.c_str()), 0);
    EXPECT_TRUE(tw::test::ReadAll(plain) == tw::test::ReadAll(text));
}

// Work on its own thread takes the pieces in the order given, each once,
// however many wait at once.
TEST(PiecesBehind, TakesThePiecesInOrder) {
    const std::string message = RandomBytes(300000, 9);
    MacStream code("key");
    std::string taken;
    {
        PiecesBehind behind([&](std::string_view piece) {
            code.Update(piece);
            taken += piece;
        });
        std::size_t at = 0;
        for (std::size_t k = 0; at < message.size(); ++k) {
            const std::size_t n = std::min<std::size_t>(k % 7 * 1000 + k % 3, message.size() - at);
            behind.Add(std::string_view(message).substr(at, n));
            at += n;
            if (k % 5 == 0) behind.WaitUntilPending(2);
        }
        behind.WaitUntilPending(0);
    }
    EXPECT_TRUE(taken == message);
    EXPECT_EQ(code.Code(), MacCode(message, "key"));
}

}  // namespace
}  // namespace tw::cli::test
