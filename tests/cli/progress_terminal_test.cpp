// The real program with its standard error on a pseudo-terminal: what main()
// wires (is it a terminal, how wide, the steady clock) and what reaches the
// screen, against the same run with standard error on a pipe.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli_fixture.h"

namespace tw::cli::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Fills a pipe to the last byte, so that the next write to it waits. The
// program asks for 1 MiB pipes at start; the pipe is that large already, so
// its request frees no room.
std::size_t Fill(int fd) {
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::size_t filled = 0;
    const std::string chunk(4096, 'x');
    while (write(fd, chunk.data(), chunk.size()) > 0) filled += chunk.size();
    while (write(fd, "x", 1) == 1) ++filled;
    fcntl(fd, F_SETFL, flags);
    return filled;
}

bool WaitUntilRead(int fd) {
    for (int k = 0; k < 1000; ++k) {
        int unread = 0;
        if (ioctl(fd, FIONREAD, &unread) == 0 && unread == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads both descriptors to their ends (a terminal's master reports EIO once
// the other side is closed).
void Drain(int outFd, int errFd, ChildRun& run) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, 20000) > 0) {
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else {
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

// Runs tarnwheel-cli so that its first line on standard output waits until
// more than a second has passed since it read its password: the work after
// that line has then taken "longer than about a second".
ChildRun RunHeldUp(std::vector<std::string> args, bool errOnTerminal, unsigned short columns) {
    ChildRun run;
    int out[2], password[2], err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(password, O_CLOEXEC) != 0) return run;
    std::string terminalName;
    if (errOnTerminal) {
        err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err[0] < 0 || grantpt(err[0]) != 0 || unlockpt(err[0]) != 0) return run;
        terminalName = ptsname(err[0]);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(err[0], TIOCSWINSZ, &size);
    } else if (pipe2(err, O_CLOEXEC) != 0) {
        return run;
    }
    const std::size_t filler = Fill(out[1]);

    args.insert(args.begin(), TW_CLI_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: nothing may be asked
        const int errFd = errOnTerminal ? open(terminalName.c_str(), O_RDWR | O_NOCTTY) : err[1];
        const int nothing = open("/dev/null", O_RDONLY);
        if (errFd < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(out[1], 1) < 0 ||
            dup2(errFd, 2) < 0 || dup2(password[0], 3) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (!errOnTerminal) close(err[1]);
    if (pid > 0 && write(password[1], "pw\n", 3) == 3 && WaitUntilRead(password[0])) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    }
    close(password[1]);
    close(password[0]);
    Drain(out[0], err[0], run);
    close(out[0]);
    close(err[0]);
    if (pid > 0) waitpid(pid, &run.status, 0);
    if (run.out.size() >= filler) run.out.erase(0, filler);
    return run;
}

struct TerminalRow {
    const char* name;
    bool errOnTerminal;
};

class ProgressOnStandardError : public ::testing::TestWithParam<TerminalRow> {};

TEST_P(ProgressOnStandardError, IsDrawnOnATerminalOnly) {
    tw::test::TempDir dir;
    const std::string a = dir.Write("a.bin", "small");
    const std::string b = dir.Write("b.bin", tw::test::RandomBytes(1 << 20, 3));
    constexpr unsigned short kColumns = 72;

    const ChildRun run =
        RunHeldUp({"encrypt", "--password-fd", "3", a, b}, GetParam().errOnTerminal, kColumns);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_EQ(run.out, a + ": encrypted as " + a + "\n" + b + ": encrypted as " + b + "\n");
    if (!GetParam().errOnTerminal) {
        EXPECT_EQ(run.err, "");
        return;
    }
    EXPECT_THAT(run.err, HasSubstr("\r[2/2] "));
    EXPECT_THAT(run.err, HasSubstr("b.bin  "));
    EXPECT_THAT(run.err, HasSubstr(" of 1.0 MiB  "));
    EXPECT_THAT(run.err, EndsWith(" left\x1b[K\r\x1b[K")) << "the line is taken away at the end";
    EXPECT_EQ(run.err.find('\n'), std::string::npos);
    // Each drawing fits the terminal, so it never wraps.
    for (std::size_t at = 0; (at = run.err.find("\r[", at)) != std::string::npos; ++at) {
        const std::size_t end = run.err.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(end - at - 1, kColumns) << run.err.substr(at + 1, end - at - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgressOnStandardError,
                         ::testing::Values(TerminalRow{"Terminal", true},
                                           TerminalRow{"Pipe", false}),
                         RowName());

}  // namespace
}  // namespace tw::cli::test
